#pragma once
// The sound of a tap: every Button under this object (itself included) plays `clip` when it is
// clicked, before its bindings run. Put one on a canvas to give all its buttons their click.
// It plays through an AudioSource on its own object (in the interface mix group), added when
// the object has none.
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace engine::ui {

class ClickSound : public Component {
  KRV_COMPONENT(ClickSound)
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.f;  ///< 0..1

  /// Plays the click once (nothing without a clip or when inactive).
  void play();
  /// The ClickSound nearest above `object` (or on it); null when there is none.
  static ClickSound* above(GameObject& object);

 protected:
  void awake() override;

 private:
  Ref<audio::AudioSource> source_;
};

}  // namespace engine::ui
