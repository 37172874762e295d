// How the character damage component treats an NPC (a character with the kit's NPC behaviour on
// its object): the hit reaction on every hit while it lives, and its death. Wired into every
// engine run as class-wide hooks of CharacterDamage, so the damage component itself stays
// ignorant of behaviours.
//
// Hit reaction, before the hit lands:
//  1. Turning on the attacker, once (until the behaviour clears `damaged`): not a hunter, below
//     65 % of its starting hit points before this hit, a known attacker, not an explosion. The
//     player turns it unless it ignores friendly fire (the player's transform becomes its target
//     and it counts as attacked by the player); an NPC of another faction turns it on that NPC.
//  2. A stab in the back: a melee hit by the player that would not kill counts 32 times while
//     the NPC has the player behind its back.
//  3. attackedTime = now, on every hit.
#include "engine/core/Engine.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/Npc.h"

namespace kit {
namespace {

constexpr float kTurnShare = 0.65f;
constexpr float kBackStab = 32.f;

Npc* npcOf(engine::GameObject* object) {
  for (engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (Npc* npc = t->gameObject().getComponent<Npc>()) return npc;
  return nullptr;
}

void turnOnAttacker(Npc& npc, const CharacterDamage& damage, const HitInfo& hit) {
  if (npc.damaged || npc.huntPlayer || hit.isExplosion || !hit.attacker) return;
  if (!(damage.hitPoints < kTurnShare * damage.startingHitPoints)) return;
  if (CharacterDamage::isPlayerObject(hit.attacker)) {
    if (npc.ignoreFriendlyFire) return;
    engine::GameObject* player = npc.playerObj ? npc.playerObj.get() : hit.attacker;
    npc.target = &player->transform();
    npc.targetEyeHeight = 0.25f * npc.playerCapsuleHeight();
    npc.playerAttacked = true;
    npc.TargetAIComponent = nullptr;
    npc.damaged = true;
    return;
  }
  Npc* attacker = npcOf(hit.attacker);
  if (!attacker || attacker == &npc || attacker->factionNum == npc.factionNum) return;
  npc.target = &attacker->transform();
  npc.TargetAIComponent = attacker;
  npc.targetEyeHeight = attacker->eyeHeight;
  npc.damaged = true;
}

void onHit(CharacterDamage& damage, HitInfo& hit) {
  Npc* npc = damage.getComponent<Npc>();
  if (!npc) return;
  turnOnAttacker(*npc, damage, hit);
  if (npc->playerIsBehind && hit.isMelee && CharacterDamage::isPlayerObject(hit.attacker) &&
      damage.hitPoints - hit.amount > 0.f)
    hit.amount *= kBackStab;
  npc->attackedTime = static_cast<float>(damage.engine().now());
}

void onDeath(CharacterDamage& damage, const HitInfo&) {
  if (Npc* npc = damage.getComponent<Npc>()) npc->died();
}

void wire(engine::Engine& e) {
  auto& hooks = CharacterDamage::shared(e);
  hooks.onHit.push_back(&onHit);
  hooks.onDeath.push_back(&onDeath);
}

const engine::InstallerRegistrar kWire(&wire);

}  // namespace
}  // namespace kit
