/*
 * Places the camera rig at the player's eye each frame, and serves as the meeting point through
 * which other components find the player, walker and mouse look. start() fills in the weapon
 * object and caches the animation and iron sights. update() eases the eye height, then adds lean
 * and bob to the body's position. It moves the rig but does not turn it; MouseLook sets the
 * rotation.
 */
#include "kit/view/PlayerCamera.h"

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/CameraAnimation.h"
#include "kit/view/IronSights.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerModel.h"

namespace kit {

KRV_REGISTER(PlayerCamera, engine::Component)

void PlayerCamera::reflect(engine::TypeBuilder<PlayerCamera>& t) {
  t.field("gun", &PlayerCamera::gun)
      .field("playerObj", &PlayerCamera::playerObj)
      .field("weaponObj", &PlayerCamera::weaponObj)
      .field("thirdPersonActive", &PlayerCamera::thirdPersonActive)
      .field("rotating", &PlayerCamera::rotating)
      .field("tpPressTime", &PlayerCamera::tpPressTime)
      .field("lerpSpeedAmt", &PlayerCamera::lerpSpeedAmt)
      .field("currentDistance", &PlayerCamera::currentDistance)
      .field("zoomDistance", &PlayerCamera::zoomDistance)
      .field("constantLooking", &PlayerCamera::constantLooking)
      .field("movingTime", &PlayerCamera::movingTime)
      .field("playerModel", &PlayerCamera::playerModel);
}

PlayerCamera* PlayerCamera::main(engine::Engine& engine) {
  engine::Camera* cam = engine::Camera::main(engine);
  return cam ? cam->getComponent<PlayerCamera>() : nullptr;
}

Player* PlayerCamera::player() const { return playerObj ? playerObj->getComponent<Player>() : nullptr; }
PlayerWalker* PlayerCamera::walker() const { return playerObj ? playerObj->getComponent<PlayerWalker>() : nullptr; }
// Found afresh on each call through the parent, and null when the camera has no parent or the
// parent has no MouseLook.
MouseLook* PlayerCamera::mouseLook() const {
  engine::Transform* rig = transform().parent();
  return rig ? rig->gameObject().getComponent<MouseLook>() : nullptr;
}

void PlayerCamera::start() {
  // Only logged: without a player object walker() returns null, and update() then leaves the rig
  // alone.
  if (!playerObj) log("error: PlayerCamera on " + gameObject().path() + " has no playerObj");
  if (!weaponObj)
    if (Player* p = player()) weaponObj = p->weaponObj;
  if (engine::Transform* rig = transform().parent()) animation_ = rig->gameObject().getComponent<CameraAnimation>();
  if (playerObj) sights_ = playerObj->getComponent<IronSights>();
}

void PlayerCamera::update() {
  engine::Transform* rig = transform().parent();
  PlayerWalker* w = walker();
  const auto& clock = engine().time();
  if (!rig || !w || clock.deltaTime <= 0) return;
  // The eye eases to a new stance's height; the first frame starts there.
  if (!placed_) {
    eye_ = w->eyeHeight;
    eyeVelocity_ = 0.f;
    placed_ = true;
  }
  // eyeVelocity_ carries the easing's speed from frame to frame, so a stance change halfway
  // through another stays smooth. The floor keeps the smoothing time above zero.
  eye_ = engine::math::smoothDamp(eye_, w->eyeHeight, eyeVelocity_, std::max(1e-4f, w->cameraDampSpeed),
                                  static_cast<float>(clock.smoothDeltaTime));
  const engine::Transform& body = playerObj->transform();
  engine::Vec3 bob(0.f);
  if (animation_ && sights_) {
    const engine::Vec3 a = animation_->positionOffset, b = sights_->cameraPositionBob;
    // Sideways bob follows the body's right and vertical bob the world's up; z is not used. An
    // offset of 0.5 with an amount of 0.03 moves the eye 1.5 cm.
    bob = body.right() * (a.x * b.x) + engine::Vec3(0.f, a.y * b.y, 0.f);
  }
  rig->setPosition(body.position() + body.right() * w->leanPosition + engine::Vec3(0.f, eye_, 0.f) + bob);
}

}  // namespace kit
