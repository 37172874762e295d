#include "kit/view/PlayerModel.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(PlayerModel, engine::Component)

void PlayerModel::reflect(engine::TypeBuilder<PlayerModel>& t) {
  t.field("model", &PlayerModel::model)
      .field("constantLooking", &PlayerModel::constantLooking)
      .field("stanceSpeed", &PlayerModel::stanceSpeed)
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
  }
}

void PlayerModel::update() {
  if (camera_) camera_->constantLooking = constantLooking;
  shown = camera_ && camera_->thirdPersonActive;
  if (!model) return;
  if (model->activeSelf() != shown) model->setActive(shown);
  // The body squats to the stance's share of the standing height.
  const float dt = static_cast<float>(engine().time().deltaTime);
  const float stand = walker_ && walker_->standHeight > 0.f ? walker_->standHeight : 1.f;
  const float want = walker_ ? std::clamp(walker_->stanceHeight() / stand, 0.05f, 1.f) : 1.f;
  squat_ += (want - squat_) * std::clamp(stanceSpeed * dt, 0.f, 1.f);
  model->transform().setLocalScale({modelScale_.x, modelScale_.y * squat_, modelScale_.z});
  model->transform().setLocalPosition({modelPosition_.x, modelPosition_.y * squat_, modelPosition_.z});
}

}  // namespace kit
