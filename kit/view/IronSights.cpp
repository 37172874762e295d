/*
 * Eases the held weapon between its hip and aim positions, sets the view camera's field of view
 * and works out bob and sway, once a frame. start() caches the components beside it, and update()
 * turns the player's zoomed flag into zoomAmount. That one value then drives the field of view,
 * the weapon position and the share of bob left while aiming. PlayerCamera::update multiplies
 * cameraPositionBob by the camera animation's offsets, so the bob fields are refreshed even with
 * no weapon in hand.
 */
#include "kit/view/IronSights.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "kit/Finite.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/weapons/Weapon.h"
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

void IronSights::start() {
  input_ = getComponent<InputRecord>();
  player_ = getComponent<Player>();
  walker_ = getComponent<PlayerWalker>();
}

void IronSights::update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f) return;
  // Looked up here and not in start(), because the player's weaponObj may be filled in later; the
  // lookup repeats until a weapon set is found.
  if (!weapons_ && player_ && player_->weaponObj) weapons_ = player_->weaponObj->getComponent<WeaponSet>();
  Weapon* weapon = weapons_ ? weapons_->current() : nullptr;

  // Each frame covers a share of the distance left, so the move starts fast and settles softly: at
  // zoomSpeed 8 and 60 frames a second, about 13% a frame.
  zoomAmount = engine::math::lerp(zoomAmount, player_ && player_->zoomed ? 1.f : 0.f, zoomSpeed * dt);
  const float aimed = weapon && weapon->aimFov > 0.f ? weapon->aimFov : aimFov;
  if (engine::Camera* cam = input_ && input_->cam ? input_->cam.get() : engine::Camera::main(engine()))
    cam->fieldOfView = engine::math::lerp(defaultFov, aimed, zoomAmount);

  // Bob: none standing still, more running; aiming steadies it.
  const bool moving = walker_ && walker_->moving;
  const bool running = moving && walker_->sprinting;
  // With aimBobFactor 0.3 the bob falls to 0.65 of its size at half zoom and to 0.3 fully aimed.
  const float steady = 1.f - zoomAmount * (1.f - std::clamp(aimBobFactor, 0.f, 1.f));
  cameraPositionBob = (moving ? (running ? runPositionBob : walkPositionBob) : engine::Vec3(0.f)) * steady;
  cameraAngleBob = (moving ? (running ? runAngleBob : walkAngleBob) : engine::Vec3(0.f)) * steady;

  const float phase = walker_ ? walker_->stepPhase : 0.f;
  // Zero when standing, which lets side and raise ease back to rest below instead of snapping
  // there.
  const float gait = moving ? (running ? 1.6f : 1.f) * steady : 0.f;
  side = engine::math::lerp(side, gunBobSide * gait * std::sin(phase), 12.f * dt);
  // Twice the phase of the sideways swing: the gun rises and falls two times for each left-right
  // cycle, tracing a figure of eight.
  raise = engine::math::lerp(raise, gunBobRaise * gait * std::sin(2.f * phase), 12.f * dt);
  sideSway = engine::math::lerp(sideSway, input_ ? finiteOr(input_->lookX, 0.f) : 0.f, swaySmooth * dt);

  if (!weapon) return;
  const engine::Vec3 base = engine::math::lerp(weapon->hipPosition, weapon->aimPosition, zoomAmount);
  // The minus sign makes the gun trail behind the turn. At swayAmount 0.004 the 5 cm limit is
  // reached at 12.5 look units.
  const float sway = std::clamp(-sideSway * swayAmount, -0.05f, 0.05f);
  weapon->transform().setLocalPosition(base + engine::Vec3(side + sway, raise + finiteOr(jumpAmt, 0.f), 0.f));
}

}  // namespace kit
