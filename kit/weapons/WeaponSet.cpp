#include "kit/weapons/WeaponSet.h"

#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/MouseLook.h"
#include "kit/weapons/Weapon.h"

namespace kit {

KRV_REGISTER(WeaponSet, engine::Component)

void WeaponSet::reflect(engine::TypeBuilder<WeaponSet>& t) {
  t.field("player", &WeaponSet::player)
      .field("mouseLook", &WeaponSet::mouseLook)
      .field("firstWeapon", &WeaponSet::firstWeapon)
      .field("hitMask", &WeaponSet::hitMask)
      .field("impactMarks", &WeaponSet::impactMarks)
      .field("impactMarkSize", &WeaponSet::impactMarkSize)
      .field("weapons", &WeaponSet::weapons)
      .field("currentWeapon", &WeaponSet::currentWeapon)
      .field("holstered", &WeaponSet::holstered)
      .field("switchTime", &WeaponSet::switchTime)
      .field("offhandThrowActive", &WeaponSet::offhandThrowActive)
      .op("SelectNext", &WeaponSet::SelectNext)
      .op("SelectPrevious", &WeaponSet::SelectPrevious)
      .op("SelectNumber", &WeaponSet::SelectNumber)
      .op("Holster", &WeaponSet::Holster);
}

Weapon* WeaponSet::current() const { return nullptr; }
bool WeaponSet::select(int) { return false; }
void WeaponSet::SelectNext() {}
void WeaponSet::SelectPrevious() {}
void WeaponSet::SelectNumber(int) {}
void WeaponSet::Holster() {}
InputRecord* WeaponSet::input() const { return nullptr; }
PlayerWalker* WeaponSet::walker() const { return nullptr; }
engine::Camera* WeaponSet::viewCamera() const { return nullptr; }
const engine::Collider* WeaponSet::ownBody() const { return nullptr; }
void WeaponSet::markImpact(const engine::RaycastHit&) {}
void WeaponSet::start() {}
void WeaponSet::update() {}
void WeaponSet::onDisable() {}

}  // namespace kit
