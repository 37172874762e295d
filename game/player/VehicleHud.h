#pragma once
// The HUD of a vehicle start (`canvas` of the level set-up): on-screen steering, pedals and
// handbrake, fed through the touch-control layer into the same virtual buttons the keyboard and
// the gamepad press, and the car's speed. While it is shown the on-foot HUD is away (the move
// stick and fire button sit where the pedals and the steering are, and a crosshair means nothing
// in a car); it comes back when this goes, at an on-foot start or at the change point.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace kit {
class Vehicle;
}

namespace game {

class VehicleHud : public engine::Component {
  KRV_COMPONENT(VehicleHud)
 public:
  engine::Ref<kit::Vehicle> vehicle;                ///< the car whose speed it shows
  std::vector<engine::Ref<engine::GameObject>> onFootHud;  ///< hidden while this HUD is shown
  engine::Ref<engine::ui::Text> speedText;         ///< "42 km/h"

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  int shown_ = -1;  // the km/h on the text
};

}  // namespace game
