#include "kit/player/Player.h"

#include "kit/player/InputRecord.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

KRV_REGISTER(Player, engine::Component)

void Player::reflect(engine::TypeBuilder<Player>& t) {
  t.field("hitPoints", &Player::hitPoints)
      .field("maxHitPoints", &Player::maxHitPoints)
      .field("weaponObj", &Player::weaponObj)
      .field("removeRoot", &Player::removeRoot)
      .field("deathFadeTime", &Player::deathFadeTime)
      .field("deathFade", &Player::deathFade)
      .field("useDistance", &Player::useDistance)
      .field("moveOrderDistance", &Player::moveOrderDistance)
      .field("pauseButton", &Player::pauseButton)
      .field("resumeButton", &Player::resumeButton)
      .field("menuPanels", &Player::menuPanels)
      .field("zoomed", &Player::zoomed)
      .field("dead", &Player::dead)
      .field("restarting", &Player::restarting)
      .field("deathTime", &Player::deathTime)
      .shared("pointerCaptured", &Shared::pointerCaptured)
      .op("Hit", &Player::Hit)
      .op("Heal", &Player::Heal);
}

InputRecord* Player::input() const { return input_.get(); }
PlayerWalker* Player::walker() const { return walker_.get(); }
void Player::ApplyDamage(float, engine::GameObject*) {}
void Player::Hit(int) {}
void Player::Heal(int) {}
void Player::requestPointerCapture(engine::Engine&, bool) {}
void Player::awake() {}
void Player::start() {}
void Player::update() {}
void Player::onDisable() {}

}  // namespace kit
