#include "kit/view/PlayerModel.h"

#include "kit/player/InputRecord.h"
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

void PlayerModel::start() {}
void PlayerModel::update() {}

}  // namespace kit
