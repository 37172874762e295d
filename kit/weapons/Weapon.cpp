#include "kit/weapons/Weapon.h"

#include "kit/weapons/WeaponSet.h"

namespace kit {

KRV_REGISTER(Weapon, engine::Component)

void Weapon::reflect(engine::TypeBuilder<Weapon>& t) {
  t.field("catalogueIndex", &Weapon::catalogueIndex)
      .field("gunName", &Weapon::gunName)
      .field("damage", &Weapon::damage)
      .field("fireRate", &Weapon::fireRate)
      .field("range", &Weapon::range)
      .field("magazineSize", &Weapon::magazineSize)
      .field("fireMode", &Weapon::fireMode)
      .field("scoped", &Weapon::scoped)
      .field("available", &Weapon::available)
      .field("burstCount", &Weapon::burstCount)
      .field("reloadTime", &Weapon::reloadTime)
      .field("readyTime", &Weapon::readyTime)
      .field("hipSpread", &Weapon::hipSpread)
      .field("aimSpread", &Weapon::aimSpread)
      .field("moveSpread", &Weapon::moveSpread)
      .field("crouchSpreadFactor", &Weapon::crouchSpreadFactor)
      .field("recoil", &Weapon::recoil)
      .field("aimFov", &Weapon::aimFov)
      .field("hipPosition", &Weapon::hipPosition)
      .field("aimPosition", &Weapon::aimPosition)
      .field("silentShots", &Weapon::silentShots)
      .field("meleeSwingDelay", &Weapon::meleeSwingDelay)
      .field("meleeDamage", &Weapon::meleeDamage)
      .field("meleeRange", &Weapon::meleeRange)
      .field("meleeCooldown", &Weapon::meleeCooldown)
      .field("viewModel", &Weapon::viewModel)
      .field("muzzleFlash", &Weapon::muzzleFlash)
      .field("flashlight", &Weapon::flashlight)
      .field("fireSound", &Weapon::fireSound)
      .field("reloadSound", &Weapon::reloadSound)
      .field("emptySound", &Weapon::emptySound)
      .field("ammo", &Weapon::ammo)
      .field("reserveAmmo", &Weapon::reserveAmmo)
      .field("reloading", &Weapon::reloading)
      .field("reloadEndTime", &Weapon::reloadEndTime)
      .field("selectTime", &Weapon::selectTime)
      .field("shootStartTime", &Weapon::shootStartTime)
      .field("lastShotTime", &Weapon::lastShotTime)
      .field("releaseTime", &Weapon::releaseTime)
      .field("spread", &Weapon::spread)
      .field("shotsFired", &Weapon::shotsFired)
      .field("meleeStrikeTime", &Weapon::meleeStrikeTime)
      .shared("current", &Shared::current)
      .op("Fire", &Weapon::Fire)
      .op("Reload", &Weapon::Reload)
      .op("NextFireMode", &Weapon::NextFireMode);
}

Weapon* Weapon::currentInstance() { return shared().current.get(); }
void Weapon::Fire() {}
void Weapon::Reload() {}
void Weapon::NextFireMode() {}
bool Weapon::ready() const { return false; }
WeaponSet* Weapon::weaponSet() const { return nullptr; }
void Weapon::awake() {}
void Weapon::onEnable() {}
void Weapon::update() {}
void Weapon::onDisable() {}

}  // namespace kit
