#pragma once
// A sound played from a small object of its own that removes itself when the sound ends:
// for sounds whose maker is about to go (a dying character's head-shot).
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace kit {

class DetachedSound : public engine::Component {
  KRV_COMPONENT(DetachedSound)
 public:
  /// Plays `clip` at `position` (metres, world) from a new root object named `name`.
  static DetachedSound* play(engine::Engine& engine, std::shared_ptr<engine::AudioClip> clip,
                             const engine::Vec3& position, const std::string& name);

 protected:
  void update() override;
};

}  // namespace kit
