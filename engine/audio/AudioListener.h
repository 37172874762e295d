#pragma once
// The ears of the scene, usually on the main camera. With several, the first to become
// active hears; the others wait.
#include "engine/core/Component.h"

namespace engine::audio {

class AudioListener : public Component {
  KRV_COMPONENT(AudioListener)
 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine::audio
