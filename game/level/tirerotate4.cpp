/*
 * Registers the variant under tirerotate, whose update() picks up the overridden axis().
 */
#include "game/level/tirerotate4.h"

namespace game {

KRV_REGISTER(tirerotate4, tirerotate)

void tirerotate4::reflect(engine::TypeBuilder<tirerotate4>&) {}

}  // namespace game
