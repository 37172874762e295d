#include "kit/view/GunSway.h"

#include "kit/player/InputRecord.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

KRV_REGISTER(GunSway, engine::Component)

void GunSway::reflect(engine::TypeBuilder<GunSway>& t) {
  t.field("swayAmount", &GunSway::swayAmount)
      .field("maxSway", &GunSway::maxSway)
      .field("swaySmooth", &GunSway::swaySmooth)
      .field("sprintRaise", &GunSway::sprintRaise)
      .field("sprintSide", &GunSway::sprintSide)
      .field("raiseSpeed", &GunSway::raiseSpeed)
      .field("input", &GunSway::input)
      .field("walker", &GunSway::walker)
      .field("swayAngles", &GunSway::swayAngles)
      .field("localRaise", &GunSway::localRaise)
      .field("localSide", &GunSway::localSide);
}

void GunSway::start() {}
void GunSway::update() {}
void GunSway::onDisable() {}

}  // namespace kit
