#pragma once
// The vehicle the player chose in the vehicle shop is the car of a vehicle start: on the car,
// beside the kit's vehicle, it shows the chosen model (one child per shop model, each painted
// with the vehicle material the level set-up dresses for the mode) and hands the kit's vehicle
// that model's catalogue figures, body, seat and wheels. While the car moves its wheels' spin
// (tirerotate) follows its speed.
//
// The shop writes "selectbike" = the model chosen; models 1 to 4 are owned while "Gun1".."Gun4"
// holds anything but 0, model 0 and models from 5 on always. A stored model that is not in the
// shop or not owned (a damaged store) drives model 0, with a log line. Gameplay writes no key.
//
// What it takes from the chosen model object: its BoxCollider (the body), a child "Seat" (where
// the driver sits), children "WheelFL", "WheelFR" or "WheelF" (the wheels that steer; the first
// one's height is the wheels' radius, its distance to "WheelRL" or "WheelR" the wheel base) and
// every tirerotate under it (the wheels that spin).
#include <vector>

#include "engine/core/Component.h"
#include "engine/store/Store.h"
#include "game/level/tirerotate.h"

namespace kit {
class Vehicle;
}

namespace game {

class ChosenVehicle : public engine::Component {
  KRV_COMPONENT(ChosenVehicle)
 public:
  std::vector<engine::Ref<engine::GameObject>> models;  ///< entry n: shop model n

  /// Whether shop model `model` is the player's.
  static bool owned(engine::Store& store, int model);
  /// The model a vehicle start drives, of `count` models in the shop.
  static int chosen(engine::Store& store, int count);

  int model = 0;  ///< the model shown and driven (set when the component is created)

 protected:
  void awake() override;
  void update() override;

 private:
  engine::Ref<kit::Vehicle> vehicle_;
  std::vector<engine::Ref<tirerotate>> tires_;
};

}  // namespace game
