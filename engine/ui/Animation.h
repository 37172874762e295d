#pragma once
// A simple animation that can be switched on and off: a clip, or one of the built-in UI
// motions, played by the renderer or the animation system while the component is enabled.
#include <string>

#include "engine/core/Component.h"

namespace engine::ui {

enum class AnimationMode {
  Clip,     ///< plays `clip`
  Pulse,    ///< scales the object up and down (an inviting button)
  SlideIn,  ///< slides a panel in from outside its parent
  Fade,     ///< fades a panel's colours in
};

class Animation : public Component {
  KRV_COMPONENT(Animation)
 public:
  std::string clip;                     ///< clip name or asset path under content/
  AnimationMode mode = AnimationMode::Clip;
  bool playAutomatically = true;        ///< starts whenever the component becomes active
  bool loop = true;

  /// Enabled, active in the hierarchy and started (automatically or by Play).
  bool isPlaying() const { return isActiveAndEnabled() && playing_; }
  void play();
  void stop();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  bool playing_ = false;
};

}  // namespace engine::ui
