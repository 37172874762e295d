#pragma once
// The bar over an enemy: fills `bar` with the character's hit points as a share of those it
// started with, and turns its own object (the bar's world-space canvas) to lie square to the
// camera that draws it, so it reads the same from every side.
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "kit/damage/CharacterDamage.h"

namespace game {

class HitPointsBar : public engine::Component {
  KRV_COMPONENT(HitPointsBar)
 public:
  engine::Ref<kit::CharacterDamage> character;
  engine::Ref<engine::ui::Image> bar;

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  engine::Ref<engine::ui::Canvas> canvas_;  // the bar's own canvas, found at start
};

}  // namespace game
