#pragma once
// tirerotate about the object's own Y axis.
#include "game/level/tirerotate.h"

namespace game {

class tirerotate3 : public tirerotate {
  KRV_COMPONENT(tirerotate3)
 protected:
  engine::Vec3 axis() const override { return {0.f, 1.f, 0.f}; }
};

}  // namespace game
