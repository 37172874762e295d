/*
 * Registers the variant under tirerotate, whose update() picks up the overridden axis().
 */
#include "game/level/tirerotate3.h"

namespace game {

KRV_REGISTER(tirerotate3, tirerotate)

void tirerotate3::reflect(engine::TypeBuilder<tirerotate3>&) {}

}  // namespace game
