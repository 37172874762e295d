/*
 * Reads the store once in awake and settles on a starting gun, then walks the weapon children,
 * marking the owned ones available and finding where the starting gun stands among them. That
 * position goes to the weapon set as firstWeapon.
 */
#include "game/player/OwnedGuns.h"

#include <string>

#include "engine/core/Engine.h"
#include "game/flow/ProgressKeys.h"
#include "kit/weapons/GunCatalogue.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/WeaponSet.h"

namespace game {

KRV_REGISTER(OwnedGuns, engine::Component)

void OwnedGuns::reflect(engine::TypeBuilder<OwnedGuns>&) {}

bool OwnedGuns::owned(engine::Store& store, int index) {
  return index >= 0 && store.getInt(krv::flow::gunKey(index + 1)) == 1;
}

int OwnedGuns::startingGun(engine::Store& store, int gunCount) {
  // A stored 2 means catalogue gun 0; 0 or 1 turns negative and falls through to the search for
  // the first owned gun.
  const int chosen = store.getInt(krv::flow::kGun) - 2;
  if (chosen >= 0 && chosen < gunCount && owned(store, chosen)) return chosen;
  for (int k = 0; k < gunCount; ++k)
    if (owned(store, k)) return k;
  return 0;  // nothing owned (a damaged store): the starter pistol
}

void OwnedGuns::awake() {
  engine::Store& store = engine().store();
  const int gunCount = static_cast<int>(engine().service<kit::GunCatalogue>().guns().size());
  const int start = startingGun(store, gunCount);
  // The weapon set counts its weapons in child order; so does this.
  int index = 0, first = -1;
  for (engine::Transform* child : transform().children()) {
    kit::Weapon* w = child->gameObject().getComponent<kit::Weapon>();
    if (!w) continue;
    if (w->catalogueIndex >= 0) {
      w->available = owned(store, w->catalogueIndex) || w->catalogueIndex == start;
      // A position among the weapon children, not a catalogue index: with one weapon of
      // catalogueIndex -1 ahead of gun 0, starting gun 0 gives 1.
      if (w->catalogueIndex == start) first = index;
    }
    ++index;
  }
  kit::WeaponSet* set = getComponent<kit::WeaponSet>();
  if (!set) {
    log("error: OwnedGuns on " + gameObject().path() + " needs the weapon set on its object");
    return;
  }
  if (first >= 0) set->firstWeapon = first;
  else log("error: OwnedGuns: no weapon of " + gameObject().path() + " is catalogue gun " + std::to_string(start));
}

}  // namespace game
