#pragma once
// Controllers and clips read from content/ once per engine run and shared by every user.
#include <map>
#include <memory>
#include <string>

#include "engine/anim/AnimatorController.h"

namespace engine {

class Engine;

class AnimationAssets {
 public:
  explicit AnimationAssets(Engine& engine) : engine_(engine) {}

  /// The controller at PATH under content/ (e.g. "anim/player.json"); empty when it cannot be
  /// used, with the reason in the log the first time it is asked for.
  std::shared_ptr<const AnimatorController> controller(const std::string& path);
  /// A clip file, or a model's clip as "models/x.glb#walk": curves on the bone objects a
  /// ModelSkeleton makes under the animated object (Transform's local position, rotation, scale).
  std::shared_ptr<const AnimationClip> clip(const std::string& path);

  /// As above, but throws AnimError with the reason.
  std::shared_ptr<const AnimatorController> loadController(const std::string& path);
  std::shared_ptr<const AnimationClip> loadClip(const std::string& path);

 private:
  template <class T>
  struct Entry {
    std::shared_ptr<const T> asset;
    std::string error;
  };
  Json readJson(const std::string& path) const;
  Json clipJson(const std::string& path) const;

  Engine& engine_;
  std::map<std::string, Entry<AnimatorController>, std::less<>> controllers_;
  std::map<std::string, Entry<AnimationClip>, std::less<>> clips_;
};

}  // namespace engine
