#pragma once
// Scenes as data: the engine's scene loader. Engine::loadScene("Name") or loadScene(index)
// builds content/scenes/<Name>.json (names and indices from content/build.json) at the end
// of the frame. Every engine run gets it through an installer.
#include "engine/core/Engine.h"
#include "engine/scene/BuildList.h"

namespace engine::scene {

class Scenes {
 public:
  explicit Scenes(Engine& engine);

  /// Builds the requested scene and puts it live; SceneError for an unknown scene or a
  /// broken file (the engine then destroys whatever went live and reports the reason).
  void load(const SceneRequest& request);
  BuildList buildList() const;

 private:
  Engine& engine_;
};

/// Sets the engine's scene loader (done for every new engine; calling it again is harmless).
void install(Engine& engine);

}  // namespace engine::scene
