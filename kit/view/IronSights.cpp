#include "kit/view/IronSights.h"

#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/weapons/WeaponSet.h"

namespace kit {

KRV_REGISTER(IronSights, engine::Component)

void IronSights::reflect(engine::TypeBuilder<IronSights>& t) {
  t.field("defaultFov", &IronSights::defaultFov)
      .field("aimFov", &IronSights::aimFov)
      .field("zoomSpeed", &IronSights::zoomSpeed)
      .field("walkPositionBob", &IronSights::walkPositionBob)
      .field("runPositionBob", &IronSights::runPositionBob)
      .field("walkAngleBob", &IronSights::walkAngleBob)
      .field("runAngleBob", &IronSights::runAngleBob)
      .field("aimBobFactor", &IronSights::aimBobFactor)
      .field("gunBobSide", &IronSights::gunBobSide)
      .field("gunBobRaise", &IronSights::gunBobRaise)
      .field("swayAmount", &IronSights::swayAmount)
      .field("swaySmooth", &IronSights::swaySmooth)
      .field("rollReturnSpeed", &IronSights::rollReturnSpeed)
      .field("swimRollReturnSpeed", &IronSights::swimRollReturnSpeed)
      .field("walkStrafeRoll", &IronSights::walkStrafeRoll)
      .field("sprintStrafeRoll", &IronSights::sprintStrafeRoll)
      .field("lookRoll", &IronSights::lookRoll)
      .field("swimLookRoll", &IronSights::swimLookRoll)
      .field("bulletTimeLookRoll", &IronSights::bulletTimeLookRoll)
      .field("cameraPositionBob", &IronSights::cameraPositionBob)
      .field("cameraAngleBob", &IronSights::cameraAngleBob)
      .field("zoomAmount", &IronSights::zoomAmount)
      .field("sideSway", &IronSights::sideSway)
      .field("side", &IronSights::side)
      .field("raise", &IronSights::raise)
      .field("jumpAmt", &IronSights::jumpAmt);
}

void IronSights::start() {}
void IronSights::update() {}

}  // namespace kit
