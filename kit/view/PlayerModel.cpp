#include "kit/view/PlayerModel.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerCamera.h"
#include "kit/weapons/Weapon.h"

namespace kit {

KRV_REGISTER(PlayerModel, engine::Component)

void PlayerModel::reflect(engine::TypeBuilder<PlayerModel>& t) {
  t.field("model", &PlayerModel::model)
      .field("aimPivot", &PlayerModel::aimPivot)
      .field("maxAimPitch", &PlayerModel::maxAimPitch)
      .field("aimBone", &PlayerModel::aimBone)
      .field("constantLooking", &PlayerModel::constantLooking)
      .field("stanceSpeed", &PlayerModel::stanceSpeed)
      .field("shootHold", &PlayerModel::shootHold)
      .field("switchTime", &PlayerModel::switchTime)
      .field("shown", &PlayerModel::shown);
}

void PlayerModel::start() {
  walker_ = getComponent<PlayerWalker>();
  camera_ = PlayerCamera::main(engine());
  if (camera_) camera_->playerModel = this;
  if (model) {
    modelScale_ = model->transform().localScale();
    modelPosition_ = model->transform().localPosition();
    animator_ = model->getComponent<engine::Animator>();
    if (!aimPivot && !aimBone.empty())
      if (engine::Transform* bone = model->transform().find(aimBone)) aimPivot = &bone->gameObject();
  }
}

void PlayerModel::update() {
  if (camera_) camera_->constantLooking = constantLooking;
  // Before the frame's animation, so that the body moves as the player does in this frame.
  if (animator_) animate();
}

void PlayerModel::lateUpdate() {
  // After every Update: the camera may have switched views in this frame's.
  shown = camera_ && camera_->thirdPersonActive;
  if (!model) return;
  if (model->activeSelf() != shown) model->setActive(shown);
  if (!animator_) {
    // The body squats to the stance's share of the standing height (an animated one's clips
    // crouch and lie down).
    const float dt = static_cast<float>(engine().time().deltaTime);
    const float stand = walker_ && walker_->standHeight > 0.f ? walker_->standHeight : 1.f;
    const float want = walker_ ? std::clamp(walker_->stanceHeight() / stand, 0.05f, 1.f) : 1.f;
    squat_ += (want - squat_) * std::clamp(stanceSpeed * dt, 0.f, 1.f);
    model->transform().setLocalScale({modelScale_.x, modelScale_.y * squat_, modelScale_.z});
    model->transform().setLocalPosition({modelPosition_.x, modelPosition_.y * squat_, modelPosition_.z});
  }
  if (aimPivot && shown)
    if (const MouseLook* look = camera_->mouseLook()) {
      const float limit = std::max(0.f, maxAimPitch);
      const float pitch = std::clamp(look->rotationY + look->recoilY, -limit, limit);  // + up
      // A bone is posed afresh by its clip every frame: the pitch goes on top of that pose.
      const engine::Quat base = animator_ ? aimPivot->transform().localRotation() : engine::Quat(1.f, 0.f, 0.f, 0.f);
      aimPivot->transform().setLocalRotation(base * engine::math::euler(-pitch, 0.f, 0.f));
    }
}

void PlayerModel::animate() {
  Weapon* gun = Weapon::currentInstance(engine());
  const float now = static_cast<float>(engine().now());
  int state = 0;
  if (gun && now - gun->lastShotTime < shootHold) state = 3;
  else if (walker_ && walker_->moving) state = walker_->sprinting || walker_->speed > walker_->walkSpeed + 0.25f ? 2 : 1;
  animator_->setInteger("AnimState", state);
  animator_->setInteger("Stance", walker_ && walker_->prone ? 2 : walker_ && walker_->crouched ? 1 : 0);
  if (gun && gun->lastShotTime != lastShot_) {
    if (state == 3) animator_->setTrigger("Attack");  // not for the last shot of a weapon just drawn
    lastShot_ = gun->lastShotTime;
  }
  const bool reloading = gun && gun->reloading;
  if (reloading && !reloading_) animator_->setTrigger("Reload");
  reloading_ = reloading;
}

}  // namespace kit
