#pragma once
// The NPC attack component, on an NPC beside its behaviour: fires the NPC's weapon when the
// behaviour's shot sequence asks (Fire).
//
// A shot leaves the NPC's eye point (its position + eyeHeight up) toward the behaviour's aim
// point (lastVisibleTargetPosition), turned by a random angle inside a cone of `spread` degrees,
// plus `spreadPerMetre` for every metre to the aim point and `movingSpread` while the target
// moves faster than a walk's start (0.5 m/s). The ray reaches `range` metres on the behaviour's
// `searchMask` and stops at the first surface that is not the NPC itself. A hit on the player
// (the player component on the struck object or above it) takes `damage` of his hit points (a
// scale of 1000); a hit on another character goes through its character damage with `npcDamage`,
// the NPC as the attacker. Shots never leave faster than `fireRate` per second.
//
// Each shot shows `muzzleFlash` for `flashTime` seconds, stretches `tracer` (a thin box, scaled
// along its z axis) from the muzzle to where the shot ended for `tracerTime` seconds, and plays
// `fireSound` on a positioned source of its own.
#include <memory>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/physics/RaycastHit.h"

namespace kit {

class Npc;

class NpcAttack : public engine::Component {
  KRV_COMPONENT(NpcAttack)
 public:
  float damage = 30.f;          ///< the player's hit points per hit (of his 1000)
  float npcDamage = 12.f;       ///< another character's hit points per hit
  float fireRate = 4.f;         ///< most shots per second
  float range = 80.f;           ///< metres
  float spread = 1.f;           ///< degrees, half-angle of the cone at no distance
  float spreadPerMetre = 0.05f; ///< degrees added per metre to the aim point
  float movingSpread = 2.5f;    ///< degrees added while the target moves
  engine::Ref<engine::GameObject> muzzleFlash;
  float flashTime = 0.06f;      ///< seconds
  engine::Ref<engine::GameObject> tracer;
  float tracerTime = 0.05f;     ///< seconds
  std::shared_ptr<engine::AudioClip> fireSound;
  float fireVolume = 0.8f;
  // ---- state ----
  int shotsFired = 0;
  int hitsLanded = 0;            ///< shots that struck the player or a character
  float lastShotTime = -1e6f;    ///< game time of the last shot
  engine::Vec3 lastShotEnd{0.f};  ///< where the last shot stopped (a hit, or the end of its reach)

  /// Fires one shot at the behaviour's aim point unless the fire rate holds it back.
  void Fire();

 protected:
  void awake() override;
  void update() override;

 private:
  engine::Vec3 aimDirection(const Npc& npc, const engine::Vec3& from, const engine::Vec3& to) const;
  bool targetMoving(const Npc& npc) const;
  void hit(Npc& npc, const engine::RaycastHit& hit);
  void showEffects(const engine::Vec3& from, const engine::Vec3& to, float now);

  engine::Ref<Npc> npc_;
  engine::Ref<engine::audio::AudioSource> shotFx_;
  float effectsUntil_ = -1.f;
};

}  // namespace kit
