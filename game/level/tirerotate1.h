#pragma once
// Turns about the object's own Z axis, as tirerotate does: the same wheel under its second name.
#include "game/level/tirerotate.h"

namespace game {

class tirerotate1 : public tirerotate {
  KRV_COMPONENT(tirerotate1)
};

}  // namespace game
