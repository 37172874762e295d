#pragma once
// The weapon set, on the weapon object (the player component's `weaponObj`, under the camera so
// the gun in hand follows the view): its weapons are the Weapon components of its child objects,
// in child order. One is current (its object active, the others inactive); it is also the
// shared current instance Weapon::current.
//
// Controls (from the input record): next and previous (also the wheel, except while the camera
// control is held, when the wheel belongs to the camera), "Select Weapon N" (the N-th available
// weapon, 0 the tenth), holster (puts the current weapon away; any selection draws one again),
// the d-pad left (previous) and down (holster). A switch takes effect at once and sets
// `switchTime`; the new weapon shoots `readyTime` seconds later. Weapons are not dropped and
// there are no grenades: the drop and grenade controls do nothing.
//
// In third person the current weapon's view model is hidden; the body holds its world model.
//
// The set also keeps what its weapons aim and hit with: the player, the walker, the input
// record, the view camera and the mouse look (for recoil), found at start when not set.
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/AudioClip.h"
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/RaycastHit.h"

namespace kit {

class InputRecord;
class MouseLook;
class Player;
class PlayerCamera;
class PlayerWalker;
class Weapon;

class WeaponSet : public engine::Component {
  KRV_COMPONENT(WeaponSet)
 public:
  // ---- set by the scene (found at start when empty) ----
  engine::Ref<Player> player;
  engine::Ref<MouseLook> mouseLook;
  int firstWeapon = 0;   ///< index into `weapons` drawn at start (the first available one when it is not)
  uint32_t hitMask = engine::kDefaultRaycastLayers;  ///< layers shots hit
  int impactMarks = 32;  ///< impact marks kept in the world at once (the oldest is reused)
  float impactMarkSize = 0.08f;  ///< metres
  std::shared_ptr<engine::Material> impactMaterial;  ///< how a mark looks; empty: plain
  /// What a bullet sounds like where it strikes a body, and anything else; empty: silent.
  std::shared_ptr<engine::AudioClip> fleshImpactSound, hardImpactSound;

  // ---- state ----
  std::vector<engine::Ref<Weapon>> weapons;  ///< every weapon, in child order (filled at start)
  int currentWeapon = -1;   ///< index into `weapons`; -1 while holstered or when none is available
  bool holstered = false;
  float switchTime = 0.f;   ///< game time of the last switch (a weapon drawn or put away)
  bool offhandThrowActive = false;  ///< throwing with the off hand (no grenades here: always false)

  Weapon* current() const;
  /// Draws weapon `index` of `weapons` (an available one); false when it cannot.
  bool select(int index);
  void SelectNext();
  void SelectPrevious();
  /// The N-th available weapon, counting from 1.
  void SelectNumber(int n);
  void Holster();

  // ---- for the weapons ----
  InputRecord* input() const;
  PlayerWalker* walker() const;
  /// The camera whose view centre shots leave from: the input record's `cam`, else the main camera.
  engine::Camera* viewCamera() const;
  /// The view is the player's eyes (not the third-person camera).
  bool firstPerson() const;
  /// The player's body capsule.
  const engine::Collider* ownBody() const;
  /// The player object, which the player's own shots pass (its capsule, its lean object).
  const engine::Transform* shooterTransform() const;
  /// Puts an impact mark at a hit.
  void markImpact(const engine::RaycastHit& hit);
  /// The strike's sound, heard from where it struck.
  void impactSound(bool flesh, const engine::Vec3& at);

 protected:
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  int step(int from, int direction) const;
  void makeMarks();

  engine::Ref<InputRecord> input_;
  engine::Ref<PlayerWalker> walker_;
  engine::Ref<PlayerCamera> camera_;
  std::vector<engine::Ref<engine::GameObject>> marks_;
  size_t nextMark_ = 0;
};

}  // namespace kit
