/*
 * Places the player's camera each frame, either at his eye or on a boom behind his shoulder, and
 * works out the dip after a landing. start() gathers the components and update() does nothing
 * while one it needs is missing. A running frame settles the view mode, then the smoothed player
 * position, then camPos, and firstPerson() or thirdPerson() turns that into the pose of the rig
 * (the parent) and of the camera itself. thirdPersonActive is the mode wanted and tpState the mode
 * last set up, so a difference between them marks the first frame after a switch. The orbit angles
 * horizontal and vertical carry the view back to the mouse look.
 */
#include "game/player/CameraControl.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/InputControl.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/WorldRecenter.h"
#include "kit/view/CameraAnimation.h"
#include "kit/view/GunSway.h"
#include "kit/view/IronSights.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerModel.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/WeaponSet.h"

namespace game {

KRV_REGISTER(CameraControl, kit::PlayerCamera)

void CameraControl::reflect(engine::TypeBuilder<CameraControl>& t) {
  t.field("CameraAnglesAnim", &CameraControl::CameraAnglesAnim)
      .field("tempCamAngles", &CameraControl::tempCamAngles)
      .field("deltaAmt", &CameraControl::deltaAmt)
      .field("returnSpeedAmt", &CameraControl::returnSpeedAmt)
      .field("landState", &CameraControl::landState)
      .field("landStartTime", &CameraControl::landStartTime)
      .field("landTime", &CameraControl::landTime)
      .field("landAmt", &CameraControl::landAmt)
      .field("landValue", &CameraControl::landValue)
      .field("gunDown", &CameraControl::gunDown)
      .field("allowThirdPerson", &CameraControl::allowThirdPerson)
      .field("allowFirstPerson", &CameraControl::allowFirstPerson)
      .field("dampVel", &CameraControl::dampVel)
      .field("camSmoothSpeed", &CameraControl::camSmoothSpeed)
      .field("targetPos", &CameraControl::targetPos)
      .field("targetPos2", &CameraControl::targetPos2)
      .field("camPos", &CameraControl::camPos)
      .field("tempLerpPos", &CameraControl::tempLerpPos)
      .field("rollAmt", &CameraControl::rollAmt)
      .field("lookRollAmt", &CameraControl::lookRollAmt)
      .field("offset", &CameraControl::offset)
      .field("offsetAmt", &CameraControl::offsetAmt)
      .field("minZoom", &CameraControl::minZoom)
      .field("maxZoom", &CameraControl::maxZoom)
      .field("vertical", &CameraControl::vertical)
      .field("horizontal", &CameraControl::horizontal)
      .field("verticalMin", &CameraControl::verticalMin)
      .field("verticalMax", &CameraControl::verticalMax)
      .field("angleState", &CameraControl::angleState)
      .field("tpState", &CameraControl::tpState)
      .field("tpPressState", &CameraControl::tpPressState)
      .field("idleRotating", &CameraControl::idleRotating)
      .field("rotated", &CameraControl::rotated)
      .field("previousZoomDist", &CameraControl::previousZoomDist)
      .field("zoomState", &CameraControl::zoomState)
      .field("sphereSizeTpCol", &CameraControl::sphereSizeTpCol)
      .field("rayTestPadding", &CameraControl::rayTestPadding)
      .field("smoothedDistance", &CameraControl::smoothedDistance)
      .field("targetDistance", &CameraControl::targetDistance)
      .field("direction", &CameraControl::direction)
      .field("camRotation", &CameraControl::camRotation)
      .field("tpSwitching", &CameraControl::tpSwitching)
      .field("tpScopeState", &CameraControl::tpScopeState)
      .field("fpZoomHeadHeight", &CameraControl::fpZoomHeadHeight)
      .field("tpModeSwitchZoomDist", &CameraControl::tpModeSwitchZoomDist)
      .field("distanceVelocity", &CameraControl::distanceVelocity)
      .field("dampVelocity", &CameraControl::dampVelocity)
      .field("dampOrg", &CameraControl::dampOrg)
      .field("stancePos", &CameraControl::stancePos)
      .field("stancePosAmt", &CameraControl::stancePosAmt)
      .field("viewUnderwater", &CameraControl::viewUnderwater)
      .field("clipMask", &CameraControl::clipMask);
}

namespace {
using engine::Quat;
using engine::Vec3;
namespace m = engine::math;
}  // namespace

// The wrap keeps the sign of the angle: 370 becomes 10 and -370 becomes -10. An angle of 350 is
// not read as -10 but cut to max, if max is smaller. min must not exceed max.
float CameraControl::ClampAngle(float angle, float min, float max) {
  return std::clamp(std::fmod(angle, 360.f), min, max);
}

// A missing object leaves the pointers that depend on it unset, and ready() then holds the view
// back.
void CameraControl::start() {
  self_ = &transform();
  playerT_ = playerObj ? &playerObj->transform() : nullptr;
  if (engine::Camera* cam = engine::Camera::main(engine())) mainCamT_ = &cam->transform();
  if (!mainCamT_) mainCamT_ = self_;
  engine::Transform* rig = self_->parent();
  if (playerObj) {
    player_ = playerObj->getComponent<kit::Player>();
    // Replaces whatever weaponObj held, so it has to come before the GunSway and WeaponSet
    // lookups, which search this object.
    if (player_) weaponObj = player_->weaponObj;
  }
  if (rig) mouseLook_ = rig->gameObject().getComponent<kit::MouseLook>();
  if (weaponObj) gunSway_ = weaponObj->getComponent<kit::GunSway>();
  if (playerObj) {
    walker_ = playerObj->getComponent<kit::PlayerWalker>();
    ironSights_ = playerObj->getComponent<kit::IronSights>();
  }
  if (rig) camAnim_ = rig->gameObject().getComponent<kit::CameraAnimation>();
  if (weaponObj) weapons_ = weaponObj->getComponent<kit::WeaponSet>();
  if (playerObj) {
    input_ = playerObj->getComponent<InputControl>();
    recenter_ = playerObj->getComponent<kit::WorldRecenter>();
  }
  animator_ = getComponent<engine::Animator>();
  // offsetAmt is the working copy that the glide to first person bends; offset keeps the
  // configured shoulder position to return to.
  offsetAmt = offset;
  currentDistance = 0.f;
  zoomDistance = 0.f;
  // Nothing the view needs may be missing: say what, once, and leave the camera where it is.
  if (!ready())
    log("error: CameraControl on " + gameObject().path() +
        " needs a camera rig parent with MouseLook and CameraAnimation, and playerObj with Player, PlayerWalker, "
        "IronSights and InputControl, whose weapon object has WeaponSet and GunSway");
}

// recenter_, animator_ and weapon_ are not required here, because each use of them copes with
// null.
bool CameraControl::ready() const {
  return self_ && self_->parent() && playerT_ && player_ && mouseLook_ && gunSway_ && walker_ && ironSights_ &&
         camAnim_ && weapons_ && input_;
}

bool CameraControl::aiming() const { return player_ && player_->zoomed; }

void CameraControl::update() {
  if (!ready()) return;
  const engine::Clock& clock = engine().time();
  const float dt = static_cast<float>(clock.deltaTime);
  const float smoothDt = static_cast<float>(clock.smoothDeltaTime);
  const float now = static_cast<float>(clock.now);
  const float timeScale = static_cast<float>(clock.timeScale);

  // thirdPerson() divides by the time scale, so a paused frame must not get past this test.
  if (timeScale > 0.f && dt > 0.f && smoothDt > 0.f && now > 0.f) {
    // Fetched anew each frame because the weapon can change; it may be null.
    weapon_ = weapons_->current();
    if (allowThirdPerson) toggleCamera(now, dt);
    // Runs after toggleCamera() so that an aimed scope has the last word on the mode: a toggle
    // pressed while looking through it is undone in the same frame.
    scopedWeapon(now);
    // Once the clip is practically over its angles are cleared, or firstPerson() would go on
    // adding the last ones every frame.
    if (animator_ && !animator_->currentState(0).empty() && animator_->normalizedTime(0) > 0.99f)
      CameraAnglesAnim = Vec3(0.f);

    // The player's pose once per frame: each world query walks its parents.
    playerPos_ = playerT_->position();
    const Quat playerRot = playerT_->rotation();
    playerRight_ = playerRot * m::right();
    playerUp_ = playerRot * m::up();

    targetPos = playerPos_;
    // Leaning shifts only the eye view; the orbit stays centred on the player.
    if (!thirdPersonActive) targetPos += playerRight_ * walker_->leanPosition;
    followPlayer(now, dt, smoothDt, timeScale);

    // Eased, so that a change of eye height on a new stance glides instead of jumping. Only the
    // first person view uses it.
    dampOrg = m::smoothDamp(dampOrg, walker_->eyeHeight, dampVelocity, walker_->cameraDampSpeed, smoothDt);

    const kit::PlayerWalker& w = *walker_;
    // A share of the shoulder height, the first matching stance winning. With offsetAmt.y at 0.4,
    // moving in a crouch raises the orbit by 0.2 and lying prone lowers it by 0.28.
    const float k = w.crouched && w.moving ? 0.5f : w.prone ? -0.7f : w.swimming && aiming() ? -0.3f : 0.f;
    stancePos = offsetAmt.y * k;
    stancePosAmt = m::lerp(stancePosAmt, stancePos, dt * 4.f);

    if (thirdPersonActive) {
      camPos = tempLerpPos + playerUp_ * stancePosAmt;
    } else {
      // The bob values act as factors on the animation's offset, so a factor of 0 silences that
      // axis.
      const Vec3 a = camAnim_->positionOffset, b = ironSights_->cameraPositionBob;
      camPos = tempLerpPos + playerRight_ * (a.x * b.x) + Vec3(0.f, dampOrg + a.y * b.y, 0.f);
    }

    if (thirdPersonActive)
      thirdPerson(now, dt, smoothDt, timeScale);
    else
      firstPerson(now, dt, timeScale);
  }
  // Outside the guard, so it also runs on a paused frame, where a dt of 0 adds nothing to the dip.
  landingDip(now, dt);
}

// Tells a tap from a hold on one key. A hold of more than 0.2 s turns the orbit, while a tap in
// third person starts the glide to first person. tpPressState means the press has been used: the
// release branch runs on every frame with the key up, so without it one tap would count again and
// again. At 60 frames per second the tap window is 0.5 s.
void CameraControl::toggleCamera(float now, float dt) {
  const InputControl& in = *input_;
  if (in.toggleCameraDown) {
    tpPressTime = now;
    tpPressState = false;
    // In first person the press itself enters third person and is used up.
    if (!thirdPersonActive) {
      thirdPersonActive = true;
      tpPressState = true;
    }
  }
  if (in.toggleCameraHold) {
    if (now > tpPressTime + 0.2f && !aiming()) rotating = true;
  } else {
    // A release within 30 frames of the press is a tap.
    if (now < tpPressTime + 30.f * dt && !tpPressState) {
      if (!thirdPersonActive)
        thirdPersonActive = true;
      else if (allowFirstPerson && !tpSwitching)
        tpSwitching = true;
    }
    rotating = false;
    // Released while orbiting at rest: the view reached is kept, and thirdPerson() will not swing
    // it back to the rig's yaw.
    if (idleRotating) rotated = false;
    tpPressState = true;
  }
}

// A scope is only looked through in first person, so aiming one in third person switches over, and
// tpScopeState remembers to switch back when the aim is dropped. Without a scoped weapon that
// memory is cleared and the mode stays as it is.
void CameraControl::scopedWeapon(float now) {
  if (!weapon_ || !weapon_->scoped) {
    tpScopeState = false;
    return;
  }
  // Waits for the weapon to be ready: switched to at 10 s with a readyTime of 0.8, it can force
  // the view only after 10.8 s.
  if (aiming() && thirdPersonActive && now > weapons_->switchTime + weapon_->readyTime) {
    tpScopeState = true;
    thirdPersonActive = false;
  }
  if (tpScopeState && !aiming()) {
    thirdPersonActive = true;
    tpScopeState = false;
  }
}

// Moves tempLerpPos towards targetPos with a smooth time that depends on the situation. For 0.75 s
// after movingTime it is 0, so the camera does not trail; afterwards it grows by one per second up
// to camSmoothSpeed, which brings the softness back without a jerk.
void CameraControl::followPlayer(float now, float dt, float smoothDt, float timeScale) {
  float smoothTime = lerpSpeedAmt;
  if (recenter_ && now < recenter_->recenterTime + timeScale * 0.1f) {
    // The world moved under the player: jump with it rather than sweep across the shift.
    tempLerpPos = playerPos_;
  } else if (now < movingTime + 0.75f) {
    lerpSpeedAmt = 0.f;
    smoothTime = 0.f;
  } else {
    const engine::Transform* parent = playerT_->parent();
    // Under any other parent than the usual one the smooth time heads for 0.01, so the camera
    // stays almost rigidly with the player while something else carries him.
    const bool whereExpected = player_->removeRoot ? parent == nullptr
                                                   : parent && &parent->gameObject() == walker_->mainObject.get();
    lerpSpeedAmt = m::moveTowards(lerpSpeedAmt, whereExpected ? camSmoothSpeed : 0.01f, dt);
    smoothTime = lerpSpeedAmt;
  }
  tempLerpPos = m::smoothDamp(tempLerpPos, targetPos, dampVel, smoothTime, smoothDt);
}

// Rig and camera share one position here. Bob, roll and animation live only in the camera's local
// rotation, so they never disturb the rig's own heading.
void CameraControl::firstPerson(float now, float dt, float timeScale) {
  engine::Transform& rig = *self_->parent();
  kit::MouseLook& look = *mouseLook_;
  const kit::IronSights& sights = *ironSights_;
  const kit::PlayerWalker& w = *walker_;

  if (tpState) {
    // Back from third person: the mouse look carries on from the view the orbit left.
    look.movedTime = now;
    look.setEnabled(false);
    rig.setRotation(m::euler(-vertical, horizontal, 0.f));
    self_->setRotation(rig.rotation());
    look.setEnabled(true);
    look.rotationX = horizontal;
    look.rotationY = vertical;
    look.horizontalDelta = 0.f;
    // vertical already contains the recoil that thirdPerson() added, so keeping it here would
    // count it twice.
    look.recoilY = 0.f;
    look.recoilX = 0.f;
    look.xQuaternion = m::identity();
    look.yQuaternion = m::identity();
    look.originalRotation = m::identity();
    gunSway_->setEnabled(true);
    gunSway_->localRaise = 0.f;
    gunSway_->localSide = 0.f;
    tpState = false;
  }

  rig.setPosition(camPos);
  self_->setPosition(camPos);
  look.thirdPerson = false;

  // Just after loading, any tilt is removed fast: at 60 frames per second 32 takes away about half
  // of what is left per frame.
  if (engine().time().timeSinceSceneLoad() < 1.0)
    returnSpeedAmt = 32.f;
  else
    returnSpeedAmt = viewUnderwater ? sights.swimRollReturnSpeed : sights.rollReturnSpeed;

  // The slow motion terms vanish at full speed: with a time scale of 0.5 the factor is -500 in a
  // sprint and -250 otherwise. Being underwater takes precedence over slow motion unless
  // sprinting.
  if (w.sprinting) {
    rollAmt = sights.sprintStrafeRoll;
    lookRollAmt = (1.f - timeScale) * -1000.f * sights.bulletTimeLookRoll;
  } else {
    rollAmt = sights.walkStrafeRoll;
    if (viewUnderwater)
      lookRollAmt = sights.swimLookRoll * -100.f;
    else if (timeScale < 1.f)
      lookRollAmt = (1.f - timeScale) * -500.f * sights.bulletTimeLookRoll;
    else
      lookRollAmt = sights.lookRoll * -100.f;
  }

  // Every offset decays towards the rig's orientation while this frame's bob and roll are added.
  self_->setLocalRotation(m::slerp(self_->localRotation(), m::identity(), dt * returnSpeedAmt));
  // Makes the per-frame offsets independent of the frame rate: the factor is 1 at 75 frames per
  // second and 2.5 at 30. A frame longer than a second counts as one second.
  deltaAmt = m::clamp01(dt) * 75.f;
  const Vec3 e = self_->localEulerAngles();
  const Vec3 a = camAnim_->angleOffset, b = sights.cameraAngleBob;
  const float settle = dt * returnSpeedAmt;
  // The animation's y offset drives the pitch and its x offset the yaw.
  const float pitch = e.x - a.y * b.y * deltaAmt + deltaAmt * CameraAnglesAnim.x;
  const float yaw = e.y - a.x * b.x * deltaAmt + deltaAmt * CameraAnglesAnim.y;
  // The decay above removes the share settle of the roll and these terms add the same share of
  // their goal, so the roll comes to rest at the goal whatever the return speed. A leanAmount of 1
  // settles near -3 degrees.
  const float roll = e.z - a.z * b.z * deltaAmt + deltaAmt * CameraAnglesAnim.z + w.leanAmount * -3.f * settle -
                     w.strafeInput * rollAmt * settle - sights.sideSway * lookRollAmt * settle;
  tempCamAngles = m::euler(pitch, yaw, roll);
  self_->setLocalRotation(tempCamAngles);
}

// Works in two ways. At rest or with the key held only the camera circles the player and the rig
// stands still; otherwise the rig itself is turned and placed, and the camera rides on it.
void CameraControl::thirdPerson(float now, float dt, float smoothDt, float timeScale) {
  engine::Transform& rig = *self_->parent();
  kit::MouseLook& look = *mouseLook_;

  // First frame of the mode: the boom starts short, near the distance at which the glide hands
  // over, and lengthens to 65 percent of maxZoom. An earlier zoom is not restored.
  if (!tpState) {
    look.movedTime = now;
    look.rotationX = rig.eulerAngles().y;
    camRotation = rig.rotation();
    currentDistance = 0.f;
    smoothedDistance = walker_->sprinting ? tpModeSwitchZoomDist - 0.35f : tpModeSwitchZoomDist - 0.2f;
    zoomDistance = maxZoom * 0.65f;
    gunSway_->setEnabled(false);
    tpState = true;
  }

  // Takes the camera's rotation as it stood before this frame's turn further down.
  if (weaponObj) weaponObj->transform().setRotation(self_->rotation());
  look.thirdPerson = true;

  horizontal = look.rotationX;
  vertical = look.rotationY + look.recoilY;
  // Recoil is added before the clamp, so a kick cannot push the view past the limits. The yaw is
  // merely wrapped.
  vertical = ClampAngle(vertical, verticalMin, verticalMax);
  horizontal = ClampAngle(horizontal, -360.f, 360.f);

  smoothedDistance = m::lerp(smoothedDistance, zoomDistance, smoothDt * 9.f);
  // The obstacle sweep starts slightly above the height the camera is given: with offsetAmt.y at
  // 0.4 it begins 0.5 above camPos, and the camera sits 0.4 above.
  targetPos2 = camPos + playerUp_ * (offsetAmt.y * 1.25f);
  // Per second of real time, so slow motion smooths the same per frame; the game runs here,
  // so the time scale is above 0.
  camRotation = m::slerp(camRotation, m::euler(-vertical, horizontal, 0.f), smoothDt * 0.35f * 60.f / timeScale);
  // Backwards one unit and sideways by the shoulder offset per unit of distance.
  if (smoothedDistance != 0.f) direction = camRotation * Vec3(-offsetAmt.x / smoothedDistance, 0.f, -1.f);

  if (tpSwitching)
    glideToFirstPerson(now, dt, smoothDt);
  else
    lineOfSightAndZoom(now, dt, smoothDt);

  engine::Transform* placed = nullptr;
  if (orbits(now)) {
    // On entering the orbit the rig takes over the camera's heading once, then keeps it while the
    // camera circles.
    if (angleState) {
      rig.setRotation(self_->rotation());
      angleState = false;
    }
    if (rotating && (input_->moveX != 0.f || input_->moveY != 0.f)) {
      rotated = true;
      idleRotating = false;
    } else {
      idleRotating = true;
    }
    look.idleRotation = true;
    self_->setRotation(camRotation);
    placed = self_;
  } else {
    if (!angleState) {
      // After turning the view on the move, the look returns to the rig's yaw. horizontal was read
      // above, so this counts from the next frame, and camRotation eases the swing.
      if (rotated) {
        look.rotationX = rig.eulerAngles().y;
        rotated = false;
      }
      // The camera must lie exactly on the rig before the rig is moved, otherwise it would keep
      // its orbit offset as a local one and be displaced twice.
      self_->setPositionAndRotation(rig.position(), rig.rotation());
      angleState = true;
    }
    idleRotating = false;
    look.idleRotation = false;
    rig.setRotation(camRotation);
    placed = &rig;
  }
  // currentDistance is a correction, 0 with a free view and negative in front of an obstacle. The
  // sideways part of direction was divided by smoothedDistance, so with a free view the shoulder
  // offset comes out the same at any zoom.
  placed->setPosition(camPos + direction * (currentDistance + smoothedDistance) + playerUp_ * offsetAmt.y);

  if (!walker_->moving) {
    ironSights_->side = 0.f;
    ironSights_->raise = 0.f;
  }
}

// Shortens the boom and brings the offset to head height without testing for obstacles.
void CameraControl::glideToFirstPerson(float now, float dt, float smoothDt) {
  offsetAmt.x = m::lerp(offsetAmt.x, 0.f, smoothDt * 6.f);
  offsetAmt.y = m::lerp(offsetAmt.y, fpZoomHeadHeight, smoothDt * 6.f);
  zoomDistance = tpModeSwitchZoomDist;
  currentDistance = m::smoothDamp(currentDistance, 0.f, distanceVelocity, 0.075f, dt);
  // The easing only approaches its goal, so the hand-over needs a margin: with
  // tpModeSwitchZoomDist at 1 it happens below 1.2.
  if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
    currentDistance = smoothedDistance = targetDistance = zoomDistance = 0.f;
    if (playerModel) playerModel->switchTime = now;
    // The rest of thirdPerson() still runs this frame with zero distance. tpState stays set, which
    // makes firstPerson() take over the angles on the next one.
    thirdPersonActive = false;
    tpSwitching = false;
  }
}

void CameraControl::lineOfSightAndZoom(float now, float dt, float smoothDt) {
  targetDistance = AdjustLineOfSight(targetPos2, direction);
  // A new obstacle pulls the camera in at once to within 0.5 of it; the rest is eased.
  currentDistance = std::min(targetDistance + 0.5f, m::smoothDamp(currentDistance, targetDistance, distanceVelocity, 0.15f, dt));
  offsetAmt.x = m::lerp(offsetAmt.x, offset.x, smoothDt * 6.f);
  offsetAmt.y = m::lerp(offsetAmt.y, offset.y, smoothDt * 6.f);

  if (aiming()) {
    // Saved only on the first aiming frame; later the zoom may already be minZoom, and the
    // distance to return to would be lost.
    if (!zoomState) {
      zoomState = true;
      previousZoomDist = zoomDistance;
    }
    if (weapon_ && now > weapons_->switchTime + weapon_->readyTime && weapon_->meleeSwingDelay == 0.f)
      zoomDistance = minZoom;
  } else {
    if (zoomState) {
      zoomState = false;
      zoomDistance = previousZoomDist;
    }
    // The wheel zooms only while the orbit key is held: an axis value of 0.1 brings the camera 0.5
    // closer.
    if (rotating)
      zoomDistance = std::clamp(zoomDistance + engine().service<engine::Input>().axis("Mouse Scroll Wheel") * -5.f,
                                minZoom, maxZoom);
  }
}

// Returns how far to shift the camera along the boom, not a distance. With zoomDistance 5, an
// obstacle at 2 and no padding it gives -3, which leaves the camera at 2. The sweep covers the
// wanted zoom, so an obstacle counts before the boom has grown to it.
float CameraControl::AdjustLineOfSight(const engine::Vec3& target, const engine::Vec3& dir) {
  engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  // The player's own capsule (and its lean collider) never blocks the view of the player.
  const engine::QueryFilter filter{clipMask, engine::QueryTriggers::Ignore,
                                   walker_ ? walker_->bodyCapsule.get() : nullptr};
  const auto hit = world.sphereCast(target, sphereSizeTpCol, dir, zoomDistance, filter);
  if (hit && !hit->gameObject().compareTag("Usable") && !hit->gameObject().compareTag("NoHitMark"))
    return hit->distance - zoomDistance + rayTestPadding;
  return 0.f;
}

// Any sign of action ends the free orbit, and firing holds it off for another 0.1 s after the
// release. With no weapon the release time lies far in the past, so that test passes.
bool CameraControl::orbits(float now) const {
  if (rotating) return true;
  const InputControl& in = *input_;
  const float released = weapon_ ? weapon_->releaseTime : -1e6f;
  return in.moveX == 0.f && in.moveY == 0.f && !in.fireHold && !in.grenadeHold && !in.meleePress &&
         now >= released + 0.1f && !weapons_->offhandThrowActive && !constantLooking && !aiming();
}

// landState allows one dip per landing: it stays set on the ground and clears only when a jump or
// a fall of at least 1.25 comes after landTime has run out.
void CameraControl::landingDip(float now, float dt) {
  const kit::PlayerWalker& w = *walker_;
  if (w.fallingDistance < 1.25f && !w.jumping) {
    if (!landState) {
      landStartTime = now;
      landState = true;
    }
  } else if (landState && now > landStartTime + landTime) {
    landState = false;
  }
  // Down for the first half, up for the second. With landTime 0.4 and landAmt 10 the value sinks
  // to about -2 and returns to about 0; the reset removes what uneven frames leave over.
  if (now < landStartTime + landTime) {
    // The cap keeps one long frame from throwing the view far down.
    const float step = std::min(0.1f, dt);
    if (now > landStartTime + landTime * 0.5f)
      landValue += landAmt * step;
    else
      landValue -= landAmt * step;
  } else {
    landValue = 0.f;
  }
  gunDown = landValue * (aiming() ? 0.1f : 0.3f);
  // Held at 0 in the same 0.75 s in which followPlayer() does not smooth.
  ironSights_->jumpAmt = now > movingTime + 0.75f ? gunDown : 0.f;
}

}  // namespace game
