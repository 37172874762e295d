#include "game/level/HitPointsBar.h"

#include "engine/camera/Camera.h"
#include "game/flow/FlowSupport.h"

namespace game {

KRV_REGISTER(HitPointsBar, engine::Component)

void HitPointsBar::reflect(engine::TypeBuilder<HitPointsBar>& t) {
  t.field("character", &HitPointsBar::character).field("bar", &HitPointsBar::bar);
}

void HitPointsBar::start() {
  if (!character) flow::missing(*this, "character");
  if (!bar) flow::missing(*this, "bar");
  canvas_ = getComponent<engine::ui::Canvas>();
}

void HitPointsBar::lateUpdate() {
  if (character && bar) {
    const float full = character->startingHitPoints;
    bar->setFillAmount(full > 0.f ? character->hitPoints / full : 0.f);
  }
  // The canvas's own camera while it draws; the main camera otherwise (the car camera of a
  // vehicle start, while the on-foot camera is off).
  const engine::Camera* camera = canvas_ ? canvas_->worldCamera.get() : nullptr;
  if (!camera || !camera->isActiveAndEnabled()) camera = engine::Camera::main(engine());
  if (camera) transform().setRotation(camera->transform().rotation());
}

}  // namespace game
