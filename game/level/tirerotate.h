#pragma once
// Wheels and props turning at a constant rate: `Tirespeed` degrees per second of game time
// about one of the object's own axes (stands still while the game is paused). tirerotate and
// tirerotate1 turn about Z, tirerotate3 about Y, tirerotate4 about X.
#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace game {

class tirerotate : public engine::Component {
  KRV_COMPONENT(tirerotate)
 public:
  float Tirespeed = 0.f;  ///< degrees per second of game time

 protected:
  void update() override;
  /// The object's own axis it turns about (unit length).
  virtual engine::Vec3 axis() const { return {0.f, 0.f, 1.f}; }
};

}  // namespace game
