#pragma once
// The shooter kit's character damage: hit points, hits, death and the body left behind.
//
// The kit knows nothing of the game that uses it. What a game or a behaviour module wants to
// learn about hits, head-shots and deaths it registers as class-wide hooks (once per engine
// run, e.g. from an engine installer); they run in registration order. A hook registered while
// hooks run (during a hit) runs from the next hit on.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Template.h"
#include "kit/damage/HookList.h"

namespace kit {

class BodyPart;

/// One hit as the damage component handles it.
struct HitInfo {
  float amount = 0;                        ///< hit points to take away; hit hooks may change it
  engine::GameObject* attacker = nullptr;  ///< who struck; null when unknown
  bool isExplosion = false;
  BodyPart* bodyPart = nullptr;            ///< the part that was struck; null for a hit on the whole body
  bool isMelee = false;                    ///< a strike at arm's length (a melee weapon or attack), not a shot
};

class CharacterDamage : public engine::Component {
  KRV_COMPONENT(CharacterDamage)
 public:
  /// Runs for every hit on a living character before it lands (hit points not yet reduced):
  /// the place for hit reactions and for changing the amount.
  using HitHook = std::function<void(CharacterDamage&, HitInfo&)>;
  /// Runs once when a hit takes the hit points to 0 or below, before the body replaces it.
  using DeathHook = std::function<void(CharacterDamage&, const HitInfo&)>;
  /// Runs when a killing hit counts as a head-shot (see applyDamage).
  using HeadShotHook = std::function<void(CharacterDamage&, BodyPart&, const HitInfo&)>;

  struct Shared {
    HookList<HitHook> onHit;
    HookList<DeathHook> onDeath;
    HookList<HeadShotHook> onHeadShot;
    float headShotRange = 15.f;  ///< metres: a head-shot needs the attacker nearer than this to the part
  };
  KRV_SHARED(CharacterDamage)

 public:
  float hitPoints = 100.f;        ///< current hit points; 0 or below is dead
  float startingHitPoints = 0.f;  ///< hit points when the character was created (read-only for data)
  /// The body put in the character's place when it dies; empty: the character just goes.
  std::shared_ptr<engine::Template> deadReplacement;

  /// A hit of `amount` hit points. A hit on a character already at 0 or below does nothing;
  /// a negative or non-finite amount is refused with a log line. When the hit kills and
  /// `bodyPart` carries a head-shot sound, was struck by the player's shot (the attacker is
  /// tagged "Player" or sits under such an object), is not an explosion, the attacker is
  /// nearer than `headShotRange` to the part and the part has not counted one yet, it counts
  /// as a head-shot: the part plays its sound and the head-shot hooks run.
  void applyDamage(float amount, engine::GameObject* attacker, bool isExplosion, BodyPart* bodyPart);
  /// The same for a hit described whole (e.g. a melee strike).
  void applyDamage(HitInfo hit);

  /// A hit from no one in particular (scripts, traps).
  void Hit(int amount);
  /// A hit from the object tagged "Player" (scripts standing in for the player's weapon).
  void PlayerShot(int amount);

  bool dead() const { return hitPoints <= 0.f; }

  /// The object tagged "Player", or one of its descendants.
  static bool isPlayerObject(const engine::GameObject* object);
  /// The character a struck collider's object belongs to (on it or above it), with the body part
  /// met on the way up in `part` (null when none); null for a surface that is no character.
  static CharacterDamage* struck(engine::Transform& hit, BodyPart*& part);

 protected:
  void awake() override;
  /// Death: the death hooks, then the body in the character's place, then the character goes.
  virtual void die(const HitInfo& hit);

 private:
  bool headShot(const HitInfo& hit, float range) const;
};

}  // namespace kit
