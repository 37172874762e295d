/*
 * Slides a panel by handing its RectTransform to the engine's Tweens service. Enabling and
 * disabling both go through slideTo(), which cancels the running move before it queues the next,
 * so the latest switch decides where the panel ends up.
 */
#include "game/level/ChaptersMoveAnimation.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace game {

KRV_REGISTER(ChaptersMoveAnimation, engine::Component)

void ChaptersMoveAnimation::reflect(engine::TypeBuilder<ChaptersMoveAnimation>&) {}

void ChaptersMoveAnimation::onEnable() { slideTo(kShown); }
void ChaptersMoveAnimation::onDisable() { slideTo(kHidden); }

void ChaptersMoveAnimation::slideTo(engine::Vec2 target) {
  auto* rect = getComponent<engine::ui::RectTransform>();
  if (!rect) {
    log("error: ChaptersMoveAnimation on " + gameObject().path() + " needs a RectTransform");
    return;
  }
  auto& tweens = engine().service<engine::Tweens>();
  // The newer move wins: two at once would pull the panel both ways.
  tweens.cancel(*rect);
  tweens.move(*rect, target, kDuration).delay(kDelay).ease(engine::Ease::Spring).realTime();
}

}  // namespace game
