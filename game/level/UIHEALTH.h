#pragma once
// The player's health bar on the HUD: every frame its fill is the player's hit points over
// 1000, the scale the kit's player uses (1000 fills it, 250 a quarter). The division is by
// that constant, not by the player's maximum; the image clamps what lies outside 0..1.
// Sits on the object that carries the kit's player component.
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "kit/player/Player.h"

namespace game {

class UIHEALTH : public engine::Component {
  KRV_COMPONENT(UIHEALTH)
 public:
  static constexpr float kFullBar = 1000.f;  ///< hit points of a full bar

  engine::Ref<engine::ui::Image> healthimage;

 protected:
  void start() override;
  void update() override;

 private:
  engine::Ref<kit::Player> player_;
};

}  // namespace game
