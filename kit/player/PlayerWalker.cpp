#include "kit/player/PlayerWalker.h"

#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/view/MouseLook.h"

namespace kit {

KRV_REGISTER(PlayerWalker, engine::Component)

void PlayerWalker::reflect(engine::TypeBuilder<PlayerWalker>& t) {
  t.field("walkSpeed", &PlayerWalker::walkSpeed)
      .field("sprintSpeed", &PlayerWalker::sprintSpeed)
      .field("crouchSpeed", &PlayerWalker::crouchSpeed)
      .field("proneSpeed", &PlayerWalker::proneSpeed)
      .field("aimSpeed", &PlayerWalker::aimSpeed)
      .field("backwardFactor", &PlayerWalker::backwardFactor)
      .field("acceleration", &PlayerWalker::acceleration)
      .field("airControl", &PlayerWalker::airControl)
      .field("jumpSpeed", &PlayerWalker::jumpSpeed)
      .field("gravity", &PlayerWalker::gravity)
      .field("standHeight", &PlayerWalker::standHeight)
      .field("crouchHeight", &PlayerWalker::crouchHeight)
      .field("proneHeight", &PlayerWalker::proneHeight)
      .field("standEyeHeight", &PlayerWalker::standEyeHeight)
      .field("crouchEyeHeight", &PlayerWalker::crouchEyeHeight)
      .field("proneEyeHeight", &PlayerWalker::proneEyeHeight)
      .field("cameraDampSpeed", &PlayerWalker::cameraDampSpeed)
      .field("toggleStances", &PlayerWalker::toggleStances)
      .field("leanDistance", &PlayerWalker::leanDistance)
      .field("leanSpeed", &PlayerWalker::leanSpeed)
      .field("bodyCapsule", &PlayerWalker::bodyCapsule)
      .field("leanObject", &PlayerWalker::leanObject)
      .field("leanCollider", &PlayerWalker::leanCollider)
      .field("mainObject", &PlayerWalker::mainObject)
      .field("mouseLook", &PlayerWalker::mouseLook)
      .field("grounded", &PlayerWalker::grounded)
      .field("jumping", &PlayerWalker::jumping)
      .field("fallingDistance", &PlayerWalker::fallingDistance)
      .field("landingFallDistance", &PlayerWalker::landingFallDistance)
      .field("moving", &PlayerWalker::moving)
      .field("sprinting", &PlayerWalker::sprinting)
      .field("crouched", &PlayerWalker::crouched)
      .field("prone", &PlayerWalker::prone)
      .field("swimming", &PlayerWalker::swimming)
      .field("strafeInput", &PlayerWalker::strafeInput)
      .field("eyeHeight", &PlayerWalker::eyeHeight)
      .field("leanAmount", &PlayerWalker::leanAmount)
      .field("leanPosition", &PlayerWalker::leanPosition)
      .field("velocity", &PlayerWalker::velocity)
      .field("speed", &PlayerWalker::speed)
      .field("stepPhase", &PlayerWalker::stepPhase)
      .field("carryReleaseTime", &PlayerWalker::carryReleaseTime);
}

float PlayerWalker::stanceHeight() const { return standHeight; }
void PlayerWalker::awake() {}
void PlayerWalker::start() {}
void PlayerWalker::update() {}

}  // namespace kit
