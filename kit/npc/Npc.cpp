/*
 * Supplies the shared parts of an NPC that other kit components call: voice lines, the death
 * sequence, faction hostility and the eye point. Movement and turning are left to a derived
 * component, which overrides the empty virtuals here. The references to the registry, spawner,
 * agent, voice and player may be empty, and each use checks for that first.
 */
#include "kit/npc/Npc.h"

#include "engine/core/Engine.h"
#include "kit/npc/NpcAttack.h"
#include "kit/npc/NpcRegistry.h"
#include "kit/npc/NpcSpawner.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/PlayerWalker.h"
#include "kit/weapons/WeaponSet.h"

namespace kit {

KRV_REGISTER(Npc, engine::Component)

void Npc::reflect(engine::TypeBuilder<Npc>& t) {
  // The ops at the end are pointers to virtual members, so a call through them reaches the derived
  // component's override.
  t.field("spawned", &Npc::spawned)
      .field("playerObj", &Npc::playerObj)
      .field("playerWalker", &Npc::playerWalker)
      .field("npcAttack", &Npc::npcAttack)
      .field("weaponSet", &Npc::weaponSet)
      .field("npcSpawner", &Npc::npcSpawner)
      .field("npcRegistry", &Npc::npcRegistry)
      .field("TargetAIComponent", &Npc::TargetAIComponent)
      .field("agent", &Npc::agent)
      .field("factionNum", &Npc::factionNum)
      .field("ignoreFriendlyFire", &Npc::ignoreFriendlyFire)
      .field("playerAttacked", &Npc::playerAttacked)
      .field("attackedTime", &Npc::attackedTime)
      .field("huntPlayer", &Npc::huntPlayer)
      .field("walkOnPatrol", &Npc::walkOnPatrol)
      .field("waypointGroup", &Npc::waypointGroup)
      .field("firstWaypoint", &Npc::firstWaypoint)
      .field("standWatch", &Npc::standWatch)
      .field("followPlayer", &Npc::followPlayer)
      .field("followOnUse", &Npc::followOnUse)
      .field("leadPlayer", &Npc::leadPlayer)
      .field("orderedMove", &Npc::orderedMove)
      .field("pickNextDestDist", &Npc::pickNextDestDist)
      .field("moveToFx1", &Npc::moveToFx1)
      .field("moveToFx2", &Npc::moveToFx2)
      .field("vocalFx", &Npc::vocalFx)
      .field("sneakRangeMod", &Npc::sneakRangeMod)
      .field("eyeHeight", &Npc::eyeHeight)
      .field("target", &Npc::target)
      .field("playerIsBehind", &Npc::playerIsBehind)
      .field("targetEyeHeight", &Npc::targetEyeHeight)
      .field("lastVisibleTargetPosition", &Npc::lastVisibleTargetPosition)
      .field("heardPlayer", &Npc::heardPlayer)
      .field("damaged", &Npc::damaged)
      .field("searchMask", &Npc::searchMask)
      .field("followed", &Npc::followed)
      .field("cancelRotate", &Npc::cancelRotate)
      .op("CommandNPC", &Npc::CommandNPC)
      .op("SpawnNPC", &Npc::SpawnNPC);
}

// Does nothing on a plain Npc; callers such as MoveTrigger rely on the override to move it.
void Npc::GoToPosition(engine::Vec3, bool) {}
void Npc::RotateTowards(engine::Vec3, float, float, bool) {}

void Npc::speak(const std::shared_ptr<engine::AudioClip>& clip) {
  engine::audio::AudioSource* voice = vocalFx.get();
  // Without a clip or a usable voice the line is dropped, not queued for later.
  if (!clip || !voice || !voice->isActiveAndEnabled()) return;
  voice->pitch = engine().random().range(0.94f, 1.f);
  voice->spatialBlend = 1.f;
  voice->playOneShot(clip);
}

void Npc::died() {
  if (NpcRegistry* registry = npcRegistry.get()) registry->forget(*this);
  // Only an NPC marked `spawned` reports to a spawner; for others `npcSpawner` is ignored even
  // when set.
  if (NpcSpawner* spawner = spawned ? npcSpawner.get() : nullptr) spawner->forget(*this);
  if (agent) agent->stop();
  stopAllRoutines();
  if (vocalFx) vocalFx->stop();
  // Callers that test isActiveAndEnabled, such as MoveTrigger, now pass this NPC over.
  setEnabled(false);
}

// The table is not symmetric for numbers outside 1 to 3: hostileTo(3, 7) is true, yet hostileTo(7,
// 3) is false. Members of the same faction are not hostile to each other.
bool Npc::hostileTo(int faction, int other) {
  switch (faction) {
    case 1: return other == 2 || other == 3;
    case 2: return other == 1 || other == 3;
    case 3: return other != 3;
    default: return false;
  }
}

float Npc::playerCapsuleHeight() const {
  const PlayerWalker* w = playerWalker.get();
  const engine::CharacterMover* capsule = w ? w->bodyCapsule.get() : nullptr;
  // A missing walker and a missing capsule both give 0, so callers must not take the result as a
  // real height without checking.
  return capsule ? capsule->height : 0.f;
}

// The offset follows the engine's up direction, not the NPC's own tilt: an origin at height 2 with
// eyeHeight 0.4 gives an eye at 2.4.
engine::Vec3 Npc::eyePoint() const { return transform().position() + engine::math::up() * eyeHeight; }

}  // namespace kit
