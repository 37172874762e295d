/*
 * Fills the inherited input record by polling the engine's input each frame. update first casts
 * the auto-fire ray, which can start a routine that fires the weapon directly, without going
 * through fireHold, and then stops early if no player is ready. Otherwise the sticks pass through
 * radialDeadZone and are added to the digital buttons or the mouse, while the d-pad axes become
 * hold and press flags through latches kept between frames.
 */
#include "game/player/InputControl.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "game/settings/Settings.h"
#include "kit/weapons/Weapon.h"

namespace game {

KRV_REGISTER(InputControl, kit::InputRecord)

void InputControl::reflect(engine::TypeBuilder<InputControl>& t) {
  t.op("AutoShoot", &InputControl::AutoShoot).op("Ray_cross", &InputControl::Ray_cross);
}

void InputControl::start() {
  player_ = getComponent<kit::Player>();
  settings_ = &Settings::of(engine());
}

float InputControl::AccelerateInput(float input) const {
  const float smoothDt = static_cast<float>(engine().time().smoothDeltaTime);
  // The constants cancel (0.125 × 8 = 1), leaving input × |input| with its sign: at a smoothed
  // frame time of 1/60 s, 0.5 gives 0.25 and -0.5 gives -0.25. The result grows with the frame
  // time.
  return input * 0.125f * (std::fabs(input) * 8.f) * smoothDt * 60.f;
}

engine::Vec2 InputControl::radialDeadZone(engine::Vec2 v) const {
  // A scene value of 1 or more would divide by nothing: then the stick never leaves the zone.
  const float dz = std::max(deadzone, 0.f);
  const float length = glm::length(v);
  // The negated comparison also turns a NaN length into zero, and the length test covers a centred
  // stick with a zone of 0, which would divide 0 by 0.
  if (!(length >= dz) || dz >= 1.f || length == 0.f) return engine::Vec2(0.f);
  // Rescaled so that the output starts from 0 at the zone's edge instead of jumping: with a zone
  // of 0.2, a length of 0.6 gives 0.4 / 0.8 = 0.5.
  return v / length * ((length - dz) / (1.f - dz));
}

void InputControl::Ray_cross() {
  // Runs before this frame's mapping, so the aim held is the last frame's.
  if (!cam || (settings_ && !settings_->autoFire())) return;
  const engine::Ray ray = cam->viewportPointToRay({0.5f, 0.5f});
  if (zoomHold) return;
  auto found = engine::Physics::rayCast(engine(), ray.origin, ray.direction, engine::kMaxCastDistance, engine::kDefaultRaycastLayers);
  if (!found) return;
  hit = *found;
  // Nothing here limits the rate: each frame the ray meets such a collider starts another routine.
  if (hit.gameObject().compareTag("Flesh")) startRoutine(AutoFire());
}

void InputControl::AutoShoot() { startRoutine(AutoFire()); }

engine::Routine InputControl::AutoFire() {
  co_await engine::wait::seconds(0.001);
  // Looked up after the wait, so it is the weapon current at that moment that fires, if there is
  // one.
  if (kit::Weapon* weapon = kit::Weapon::currentInstance(engine())) weapon->Fire();
}

// During a steady positive push posHold stays true, while posPress is true on the first frame and
// false from the second, because posState remembers the push. Centring the axis clears the
// latches, so the next push counts as a new press.
void InputControl::dpad(const char* axis, bool& posHold, bool& negHold, bool& posPress, bool& negPress, bool& posState,
                        bool& negState) {
  const engine::Input& in = engine().service<engine::Input>();
  if (in.axis(axis) > 0) {
    posHold = true;
    negHold = false;
    negState = false;
    if (!posState) {
      posPress = true;
      posState = true;
    } else {
      posPress = false;
    }
  } else {
    posHold = false;
    if (in.axis(axis) < 0) {
      negHold = true;
      posState = false;
      if (!negState) {
        negPress = true;
        negState = true;
      } else {
        negPress = false;
      }
    } else {
      negHold = negPress = posPress = negState = posState = false;
    }
  }
}

void InputControl::update() {
  Ray_cross();
  if (!player_ || player_->restarting) {
    // The other fields keep their last values through this early return; fireHold is cleared so
    // that a held trigger doesn't go on firing.
    fireHold = false;
    return;
  }
  engine::Input& in = engine().service<engine::Input>();

  leftHold = in.button("Left");
  rightHold = in.button("Right");
  forwardHold = in.button("Forward");
  backHold = in.button("Back");
  moveXButton = leftHold == rightHold ? 0.f : (rightHold ? 1.f : -1.f);
  moveYButton = forwardHold == backHold ? 0.f : (forwardHold ? 1.f : -1.f);

  moveInput = radialDeadZone({in.axis("Joystick Move X"), in.axis("Joystick Move Y")});
  const float lx = in.axis("Joystick Look X"), ly = in.axis("Joystick Look Y");
  // The curve comes first, so the zone is compared with the curved value: at 1/60 s a zone of 0.25
  // is reached at a deflection of 0.5.
  lookInput = radialDeadZone({AccelerateInput(lx), AccelerateInput(ly)});

  // Button and stick add up, so the clamp keeps a full button plus half a stick at 1 rather than
  // 1.5.
  moveX = std::clamp(moveXButton + moveInput.x, -1.f, 1.f);
  moveY = std::clamp(moveYButton + moveInput.y, -1.f, 1.f);
  lookX = in.axisRaw("Mouse X") + lookInput.x;
  lookY = in.axisRaw("Mouse Y") + lookInput.y;
  // Flipped after the sum, so mouse and stick are both inverted.
  if (settings_ && settings_->invertLook()) lookY = -lookY;

  rightTrigger = std::clamp(in.axisRaw("Xbox R Trigger"), 0.f, 1.f);
  leftTrigger = std::clamp(in.axisRaw("Xbox L Trigger"), 0.f, 1.f);
  fireHold = rightTrigger > 0.1f || in.button("Fire");
  zoomHold = leftTrigger > 0.1f || in.button("Zoom");

  dpad("Xbox Dpad X", xboxDpadRightHold, xboxDpadLeftHold, xboxDpadRightPress, xboxDpadLeftPress, xbdpRstate, xbdpLstate);
  dpad("Xbox Dpad Y", xboxDpadUpHold, xboxDpadDownHold, xboxDpadUpPress, xboxDpadDownPress, xbdpUstate, xbdpDstate);

  mouseWheel = in.axis("Mouse Scroll Wheel");

  firePress = in.buttonDown("Fire");
  zoomPress = in.buttonDown("Zoom");
  reloadPress = in.buttonDown("Reload");
  fireModePress = in.buttonDown("Fire Mode");
  jumpHold = in.button("Jump");
  jumpPress = in.buttonDown("Jump");
  crouchHold = in.button("Crouch");
  proneHold = in.button("Prone");
  sprintHold = in.button("Sprint");
  leanLeftHold = in.button("Lean Left");
  leanRightHold = in.button("Lean Right");
  useHold = in.button("Use");
  usePress = in.buttonDown("Use");
  usePressUp = in.buttonUp("Use");
  toggleCameraHold = in.button("Toggle Camera");
  toggleCameraDown = in.buttonDown("Toggle Camera");
  grenadeHold = in.button("Throw Grenade");
  meleePress = in.buttonDown("Melee Attack");
  flashlightPress = in.buttonDown("Toggle Flashlight");
  holsterPress = in.buttonDown("Holster Weapon");
  dropPress = in.buttonDown("Drop Weapon");
  bulletTimePress = in.buttonDown("Bullet Time");
  deadzonePress = in.buttonDown("Toggle Deadzone Aiming");
  helpPress = in.buttonDown("Help");
  menuPress = in.buttonDown("Main Menu");
  pausePress = in.buttonDown("Pause");
  selectNextPress = in.buttonDown("Select Next Weapon");
  selectPrevPress = in.buttonDown("Select Previous Weapon");
  selectGrenPress = in.buttonDown("Select Next Grenade");
  selectWeap1Press = in.buttonDown("Select Weapon 1");
  selectWeap2Press = in.buttonDown("Select Weapon 2");
  selectWeap3Press = in.buttonDown("Select Weapon 3");
  selectWeap4Press = in.buttonDown("Select Weapon 4");
  selectWeap5Press = in.buttonDown("Select Weapon 5");
  selectWeap6Press = in.buttonDown("Select Weapon 6");
  selectWeap7Press = in.buttonDown("Select Weapon 7");
  selectWeap8Press = in.buttonDown("Select Weapon 8");
  selectWeap9Press = in.buttonDown("Select Weapon 9");
  selectWeap0Press = in.buttonDown("Select Weapon 0");
}

}  // namespace game
