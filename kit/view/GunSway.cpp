/*
 * Poses the weapon object from its rest pose plus two eased effects: a tilt driven by the look
 * input and a shift driven by sprinting. The rest pose is captured at start, and each update
 * builds the pose from it afresh, so offsets never pile up. Disabling puts the rest pose back.
 */
#include "kit/view/GunSway.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kit/Finite.h"
#include "kit/player/InputRecord.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/PlayerCamera.h"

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

void GunSway::start() {
  restPosition_ = transform().localPosition();
  restRotation_ = transform().localRotation();
  PlayerCamera* cam = nullptr;
  // The search climbs from the parent, so the nearest camera above the weapon wins and the main
  // camera is only the fallback.
  for (engine::Transform* t = transform().parent(); t && !cam; t = t->parent()) cam = t->gameObject().getComponent<PlayerCamera>();
  if (!cam) cam = PlayerCamera::main(engine());
  if (cam && cam->playerObj) {
    if (!input) input = cam->playerObj->getComponent<InputRecord>();
    if (!walker) walker = cam->playerObj->getComponent<PlayerWalker>();
  }
}

// The tilt is cleared here too, so that re-enabling does not resume an old one; localRaise and
// localSide are left as they are.
void GunSway::onDisable() {
  // Off (third person): the gun rests where it belongs.
  swayAngles = engine::Vec2(0.f);
  transform().setLocalPosition(restPosition_);
  transform().setLocalRotation(restRotation_);
}

void GunSway::update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f) return;
  // A negative maxSway counts as 0, which keeps the lower clamp bound from exceeding the upper
  // one.
  const float limit = std::max(0.f, maxSway);
  // Against the turn: the gun trails the view and comes back as the turn ends.
  const float yaw = input ? std::clamp(-finiteOr(input->lookX, 0.f) * swayAmount, -limit, limit) : 0.f;
  const float pitch = input ? std::clamp(finiteOr(input->lookY, 0.f) * swayAmount, -limit, limit) : 0.f;
  swayAngles.x = engine::math::lerp(swayAngles.x, yaw, swaySmooth * dt);
  swayAngles.y = engine::math::lerp(swayAngles.y, pitch, swaySmooth * dt);
  const bool sprinting = walker && walker->sprinting;
  localRaise = engine::math::lerp(localRaise, sprinting ? sprintRaise : 0.f, raiseSpeed * dt);
  localSide = engine::math::lerp(localSide, sprinting ? sprintSide : 0.f, raiseSpeed * dt);
  transform().setLocalPosition(restPosition_ + engine::Vec3(localSide, localRaise, 0.f));
  // The tilt is multiplied on the right, so it turns about the weapon's own rest axes rather than
  // its parent's.
  transform().setLocalRotation(restRotation_ * engine::math::euler(swayAngles.y, swayAngles.x, 0.f));
}

}  // namespace kit
