/*
 * Builds the view's yaw and pitch from the input record's look deltas, adds recoil and turns the
 * rig. kick() only adds to the recoil; the next update() decays it and folds it into the rotation.
 * Recoil is kept apart from rotationX and rotationY, so as it fades the view returns to where the
 * player was aiming.
 */
#include "kit/view/MouseLook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kit/Finite.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(MouseLook, engine::Component)

void MouseLook::reflect(engine::TypeBuilder<MouseLook>& t) {
  t.field("sensitivity", &MouseLook::sensitivity)
      .field("minimumY", &MouseLook::minimumY)
      .field("maximumY", &MouseLook::maximumY)
      .field("thirdPersonMinimumY", &MouseLook::thirdPersonMinimumY)
      .field("thirdPersonMaximumY", &MouseLook::thirdPersonMaximumY)
      .field("recoilRecoverySpeed", &MouseLook::recoilRecoverySpeed)
      .field("input", &MouseLook::input)
      .field("rotationX", &MouseLook::rotationX)
      .field("rotationY", &MouseLook::rotationY)
      .field("recoilX", &MouseLook::recoilX)
      .field("recoilY", &MouseLook::recoilY)
      .field("horizontalDelta", &MouseLook::horizontalDelta)
      .field("xQuaternion", &MouseLook::xQuaternion)
      .field("yQuaternion", &MouseLook::yQuaternion)
      .field("originalRotation", &MouseLook::originalRotation)
      .field("thirdPerson", &MouseLook::thirdPerson)
      .field("idleRotation", &MouseLook::idleRotation)
      .field("movedTime", &MouseLook::movedTime);
}

void MouseLook::start() {
  originalRotation = transform().rotation();
  // An input set beforehand wins; otherwise the record comes from the player of a camera below
  // this object, then of the main camera.
  if (!input) {
    PlayerCamera* cam = gameObject().getComponentInChildren<PlayerCamera>();
    if (!cam) cam = PlayerCamera::main(engine());
    if (cam && cam->playerObj) input = cam->playerObj->getComponent<InputRecord>();
  }
}

// Kicks add up until they decay. A non-finite kick counts as 0, since a NaN would stay in the sum
// for good.
void MouseLook::kick(float up, float sideways) {
  recoilY += finiteOr(up, 0.f);
  recoilX += finiteOr(sideways, 0.f);
}

// The order matters: pitch turns about the already yawed right axis, so looking up while turned
// does not tilt the horizon.
engine::Quat MouseLook::viewRotation() const { return originalRotation * xQuaternion * yQuaternion; }

void MouseLook::update() {
  // Cleared before the early return, so a paused frame or a dead player reports no turn.
  horizontalDelta = 0.f;
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f) return;  // paused: the view holds still
  const Player* player = input ? input->getComponent<Player>() : nullptr;
  // A frozen record (the player restarting) keeps its last deltas: they must not spin the view.
  if (input && !(player && (player->dead || player->restarting))) {
    const float s = finiteOr(sensitivity, 0.f);
    horizontalDelta = finiteOr(input->lookX, 0.f) * s;
    // Wrapping keeps the angle small and so precise; fmod keeps the sign, so 370 becomes 10 and
    // -370 becomes -10.
    rotationX = std::fmod(rotationX + horizontalDelta, 360.f);
    const float minY = thirdPerson ? thirdPersonMinimumY : minimumY, maxY = thirdPerson ? thirdPersonMaximumY : maximumY;
    // Sorted because std::clamp needs its lower limit first, even if the settings are swapped.
    const float lo = std::min(minY, maxY), hi = std::max(minY, maxY);
    rotationY = std::clamp(rotationY + finiteOr(input->lookY, 0.f) * s, lo, hi);
  }
  // At speed 8 a 0.05 s frame keeps 0.6 of the recoil; a frame longer than 0.125 s keeps 0, where
  // a negative share would flip the kick.
  const float keep = std::max(0.f, 1.f - std::max(0.f, recoilRecoverySpeed) * dt);
  recoilX *= keep;
  recoilY *= keep;
  // Positive vertical looks up; the engine's positive pitch looks down.
  xQuaternion = engine::math::angleAxis(rotationX + recoilX, {0.f, 1.f, 0.f});
  yQuaternion = engine::math::angleAxis(-(rotationY + recoilY), {1.f, 0.f, 0.f});
  if (!thirdPerson) transform().setRotation(viewRotation());
}

}  // namespace kit
