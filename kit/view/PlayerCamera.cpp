#include "kit/view/PlayerCamera.h"

#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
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

PlayerCamera* PlayerCamera::main(engine::Engine&) { return nullptr; }
Player* PlayerCamera::player() const { return nullptr; }
PlayerWalker* PlayerCamera::walker() const { return nullptr; }
MouseLook* PlayerCamera::mouseLook() const { return nullptr; }
void PlayerCamera::start() {}
void PlayerCamera::update() {}

}  // namespace kit
