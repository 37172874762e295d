/*
 * Registers the type with tirerotate as its base, which does the turning.
 */
#include "game/level/tirerotate1.h"

namespace game {

KRV_REGISTER(tirerotate1, tirerotate)

void tirerotate1::reflect(engine::TypeBuilder<tirerotate1>&) {}

}  // namespace game
