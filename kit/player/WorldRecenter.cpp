/*
 * Registers WorldRecenter and exposes its recenterTime field to the engine's reflection.
 */
#include "kit/player/WorldRecenter.h"

namespace kit {

KRV_REGISTER(WorldRecenter, engine::Component)

void WorldRecenter::reflect(engine::TypeBuilder<WorldRecenter>& t) { t.field("recenterTime", &WorldRecenter::recenterTime); }

}  // namespace kit
