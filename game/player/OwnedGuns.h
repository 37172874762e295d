#pragma once
// The gun the player bought is the gun in hand: on the weapon object, beside the kit's weapon
// set, it makes the guns the player owns selectable and draws the one chosen in the gun shop.
//
// The shop writes "Gun" = catalogue index + 2 when play starts; gun k is owned when "Gun" k+1
// holds 1. The level starts with the chosen gun when it is owned, else with the first owned
// gun, else with the starter pistol (catalogue gun 0, made available for this level only).
// Gameplay writes no gun key. Weapons whose catalogueIndex is below 0 are not shop guns and
// are left as the scene sets them.
#include "engine/core/Component.h"
#include "engine/store/Store.h"

namespace game {

class OwnedGuns : public engine::Component {
  KRV_COMPONENT(OwnedGuns)
 public:
  /// Whether gun `index` of the catalogue is owned.
  static bool owned(engine::Store& store, int index);
  /// The catalogue index the level starts with, for a catalogue of `gunCount` guns.
  static int startingGun(engine::Store& store, int gunCount);

 protected:
  void awake() override;
};

}  // namespace game
