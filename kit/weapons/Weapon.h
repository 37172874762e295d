#pragma once
// The weapon behaviour, one per weapon: a child object of the weapon object (which carries the
// weapon set). Only the weapon set's current weapon is active. The current one is also kept as
// the shared current instance (Weapon::current), so code without a reference can fire it.
//
// Shots are hitscan: a ray from the centre of the view (the input record's `cam`) within
// `range`, turned by a random angle inside the spread cone. The spread is `hipSpread` from the
// hip, `aimSpread` while aiming, wider on the move and narrower crouched or prone. A hit on a
// body part or character hurts it through its CharacterDamage (a head part's kill counts as a
// head-shot there); every other surface not tagged "NoHitMark" or "Flesh" gets an impact mark.
//
// Timing, in game time: no shot before `readyTime` seconds after the weapon was selected, none
// while reloading. Shots leave at `fireRate` per second whatever the frame rate (several in one
// frame when a frame is longer than the interval). Semi fires once per pull, auto while held,
// burst `burstCount` per pull. An empty magazine reloads from the reserve (never more than the
// reserve holds) when the trigger is pulled or "Reload" is pressed.
//
// Figures: a weapon with `catalogueIndex` ≥ 0 takes damage, fire rate, range, magazine, fire
// mode and the scoped flag from the gun catalogue when it is created (GunCatalogue.h).
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/physics/RaycastHit.h"
#include "kit/weapons/GunCatalogue.h"

namespace kit {

class WeaponSet;

class Weapon : public engine::Component {
  KRV_COMPONENT(Weapon)
 public:
  struct Shared {
    engine::Ref<Weapon> current;  ///< the weapon set's current weapon, while one is drawn
  };
  KRV_SHARED(Weapon)

 public:
  // ---- what it is (scene, or the catalogue entry) ----
  int catalogueIndex = -1;  ///< gun catalogue entry; -1: the figures below as the scene sets them
  std::string gunName;
  float damage = 25.f;      ///< hit points per shot
  float fireRate = 3.f;     ///< shots per second
  float range = 40.f;       ///< metres
  int magazineSize = 12;    ///< rounds per magazine
  FireMode fireMode = FireMode::Semi;
  bool scoped = false;      ///< aims in first person even from third person (the camera's scope rule)
  bool available = true;    ///< the player has it (selectable); the weapon set skips the others
  // ---- handling ----
  int burstCount = 3;          ///< shots per pull in burst mode
  float reloadTime = 1.5f;     ///< seconds
  float readyTime = 0.5f;      ///< seconds after being selected before it can fire
  float hipSpread = 3.f;       ///< degrees, half-angle of the shot cone from the hip
  float aimSpread = 0.4f;      ///< degrees, aiming
  float moveSpread = 2.f;      ///< degrees added at walking speed (scaled by speed)
  float crouchSpreadFactor = 0.6f;  ///< spread share crouched or prone
  float recoil = 0.5f;         ///< degrees the view kicks up per shot (the mouse look recovers)
  float aimFov = 0.f;          ///< degrees of view while aiming; 0: the iron sights' own
  engine::Vec3 hipPosition{0.14f, -0.2f, 0.55f};  ///< local position in the weapon object, metres
  engine::Vec3 aimPosition{0.f, -0.12f, 0.35f};   ///< local position while aiming, metres
  bool silentShots = false;    ///< silenced: NPCs do not hear it
  // ---- melee ----
  float meleeSwingDelay = 0.f;  ///< seconds from the melee press to the strike; above 0 marks a melee weapon
  float meleeDamage = 50.f;     ///< hit points of a melee strike
  float meleeRange = 1.6f;      ///< metres
  float meleeCooldown = 0.6f;   ///< seconds between melee strikes
  // ---- show and sound (optional) ----
  engine::Ref<engine::GameObject> viewModel;    ///< the model drawn in the player's hands
  /// The model the third-person body holds (under its weapon socket): shown while this weapon
  /// is drawn, hidden with it; the body itself shows only in third person.
  engine::Ref<engine::GameObject> worldModel;
  engine::Ref<engine::GameObject> muzzleFlash;  ///< shown for a moment after each shot
  engine::Ref<engine::GameObject> flashlight;   ///< toggled by "Toggle Flashlight"
  std::shared_ptr<engine::AudioClip> fireSound, reloadSound, emptySound;

  // ---- state ----
  int ammo = -1;           ///< rounds in the magazine; -1 in the scene: a full magazine
  int reserveAmmo = -1;    ///< rounds carried besides the magazine; -1 in the scene: four magazines
  bool reloading = false;
  float reloadEndTime = 0.f;   ///< game time the running reload ends
  float selectTime = 0.f;      ///< game time the weapon was last selected (drawn)
  float shootStartTime = -1e6f;  ///< game time this weapon last began firing (NPCs hear it for 2 s)
  float lastShotTime = -1e6f;    ///< game time of the last shot
  float releaseTime = -1e6f;     ///< game time the trigger was last held (fire or auto-fire)
  float spread = 0.f;          ///< degrees, the cone of the last shot
  int shotsFired = 0;          ///< shots since the level started (for scripts and tests)
  float meleeStrikeTime = -1e6f;  ///< game time the pending (or last) melee strike lands

  /// The weapon set's current weapon in this run, or null.
  static Weapon* currentInstance(engine::Engine& engine);

  /// Fires now if a shot is due: the weapon is current, ready, not reloading, has ammunition
  /// and its fire rate allows one. Called every frame while the crosshair rests on a body (the
  /// game's auto-fire) and by the weapon's own trigger handling; never shoots faster than the rate.
  void Fire();
  /// Starts a reload when the magazine is not full and the reserve holds rounds.
  void Reload();
  /// Switches to the next fire mode an automatic weapon allows (auto → burst → semi).
  void NextFireMode();

  /// Ready to shoot: selected at least readyTime ago and not reloading.
  bool ready() const;
  bool isMelee() const { return meleeSwingDelay > 0.f; }
  WeaponSet* weaponSet() const;

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
  void onDisable() override;

 private:
  friend class WeaponSet;
  void drawn(float now, bool triggerHeld);
  /// Fires the shots due by now, at most `limit`; returns how many left.
  int shootDue(float now, int limit);
  void shoot(float now);
  void swing(float now);  // starts a melee strike unless one is pending or cooling down
  void strike();         // lands it
  void finishReload();
  void play(const std::shared_ptr<engine::AudioClip>& clip);
  /// Where a shot leaves: the first-person flash point, or in third person the held gun's muzzle.
  engine::Vec3 muzzlePoint(bool firstPerson, const engine::Vec3& otherwise) const;
  float currentSpread() const;

  float nextShotTime_ = -1e6f;  // game time the next shot may leave
  bool autoCapable_ = false;     // its own mode is automatic (it may switch modes)
  int burstLeft_ = 0;         // shots of the running burst still to fire
  bool triggerWasHeld_ = false;
  bool firedThisPull_ = false;
  bool strikePending_ = false;
  float flashUntil_ = 0.f;
};

}  // namespace kit
