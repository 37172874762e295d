/*
 * Keeps a started flag and lists the component with the animation system while it is enabled.
 */
#include "engine/ui/Animation.h"

#include "engine/anim/AnimationSystem.h"

namespace engine::ui {

KRV_REGISTER(Animation, engine::Component)

void Animation::reflect(TypeBuilder<Animation>& t) {
  t.field("clip", &Animation::clip)
      .field("mode", &Animation::mode)
      .field("playAutomatically", &Animation::playAutomatically)
      .field("loop", &Animation::loop)
      .op("Play", &Animation::play)
      .op("Stop", &Animation::stop);
}

void Animation::play() {
  // Set before enabling, because onEnable starts playback by itself only when playAutomatically is
  // on.
  playing_ = true;
  if (!enabled()) setEnabled(true);
}

void Animation::stop() { playing_ = false; }

void Animation::onEnable() {
  if (playAutomatically) playing_ = true;
  engine().service<AnimationSystem>().addClipPlayer(*this);  // the animation system plays `clip`
}

void Animation::onDisable() {
  // Cleared so that enabling again without playAutomatically stays still until play().
  playing_ = false;
  if (auto* s = engine().findService<AnimationSystem>()) s->removeClipPlayer(*this);
}

}  // namespace engine::ui
