#pragma once
// tirerotate about the object's own X axis.
#include "game/level/tirerotate.h"

namespace game {

class tirerotate4 : public tirerotate {
  KRV_COMPONENT(tirerotate4)
 protected:
  engine::Vec3 axis() const override { return {1.f, 0.f, 0.f}; }
};

}  // namespace game
