/*
 * Turns a template into running NPCs. Each update passes through three gates (total made, clock,
 * number alive) before it reaches SpawnOne, which picks a point, builds the copy asleep, fills it
 * in, wakes it and gives it its first order. SpawnOne can also be called directly or through its
 * op, and then none of the gates apply, though the copy still counts towards both limits.
 */
#include "kit/npc/NpcSpawner.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "kit/npc/Npc.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(NpcSpawner, engine::Component)

void NpcSpawner::reflect(engine::TypeBuilder<NpcSpawner>& t) {
  t.field("npcTemplate", &NpcSpawner::npcTemplate)
      .field("huntPlayer", &NpcSpawner::huntPlayer)
      .field("waypointGroup", &NpcSpawner::waypointGroup)
      .field("firstWaypoint", &NpcSpawner::firstWaypoint)
      .field("spawnPoints", &NpcSpawner::spawnPoints)
      .field("maxAlive", &NpcSpawner::maxAlive)
      .field("totalToSpawn", &NpcSpawner::totalToSpawn)
      .field("spawnInterval", &NpcSpawner::spawnInterval)
      .field("firstDelay", &NpcSpawner::firstDelay)
      .field("spawnedNPCs", &NpcSpawner::spawnedNPCs)
      .field("spawnCount", &NpcSpawner::spawnCount)
      .op("SpawnOne", &NpcSpawner::spawnOp);
}

int NpcSpawner::alive() const {
  // An NPC that is switched off stays listed but is not counted, so it leaves room for another.
  return static_cast<int>(std::count_if(spawnedNPCs.begin(), spawnedNPCs.end(), [](const engine::Ref<Npc>& n) {
    return n && n->isActiveAndEnabled();
  }));
}

void NpcSpawner::forget(Npc& npc) {
  std::erase_if(spawnedNPCs, [&](const engine::Ref<Npc>& r) { return !r || r.get() == &npc; });
}

// Switching the spawner on again restarts the delay but leaves spawnCount alone, so totalToSpawn
// spans activations.
void NpcSpawner::onEnable() { nextTime_ = static_cast<float>(engine().now()) + std::max(0.f, firstDelay); }

void NpcSpawner::update() {
  if (totalToSpawn > 0 && spawnCount >= totalToSpawn) return;
  const float now = static_cast<float>(engine().now());
  if (now < nextTime_) return;
  // Destroyed ones (a copy removed by its own spawn chance) leave room too.
  std::erase_if(spawnedNPCs, [](const engine::Ref<Npc>& r) { return !r; });
  // Returning before nextTime_ moves keeps an overdue spawn pending: with an interval of 5, due at
  // 10 and room made at 12, it spawns at 12 and the next is due at 17.
  if (alive() >= maxAlive) return;
  // Set before the attempt, so a failed spawn also waits out the interval instead of retrying on
  // the next update.
  nextTime_ = now + std::max(0.1f, spawnInterval);
  SpawnOne();
}

engine::Transform& NpcSpawner::nextPoint() {
  // Makes at most one lap, skipping lost points: A, lost, C gives A, C, A. An empty list never
  // reaches the modulo.
  for (size_t tries = 0; tries < spawnPoints.size(); ++tries) {
    engine::Transform* p = spawnPoints[nextPoint_ % spawnPoints.size()].get();
    nextPoint_ = (nextPoint_ + 1) % spawnPoints.size();
    if (p) return *p;
  }
  return transform();
}

Npc* NpcSpawner::SpawnOne() {
  engine::Engine& e = engine();
  if (!npcTemplate || !npcTemplate->root()) {
    if (!warned_) log("error: NpcSpawner on " + gameObject().path() + " has no NPC template; it spawns nothing");
    warned_ = true;
    return nullptr;
  }
  engine::Transform& at = nextPoint();
  // Made under a holder outside the scene, so that nothing of it wakes before it is filled in.
  engine::GameObject* holder = e.createDetached("spawner holder");
  engine::GameObject* copy = npcTemplate->instantiate(e, at.position(), at.rotation(), &holder->transform());
  Npc* npc = copy->getComponent<Npc>();
  copy->transform().setParent(nullptr, true);
  e.destroy(holder);
  if (!npc) {
    log("error: NpcSpawner on " + gameObject().path() + ": the template " + npcTemplate->path +
        " has no NPC behaviour on its root; the copy is removed");
    e.destroy(copy);
    return nullptr;
  }
  npc->npcSpawner = this;
  if (huntPlayer) npc->huntPlayer = true;
  npc->spawned = true;
  npc->waypointGroup = waypointGroup;
  npc->firstWaypoint = firstWaypoint;
  npc->walkOnPatrol = false;
  npc->standWatch = false;
  // Counted before waking, and nothing lowers it again: a copy that removes itself still uses up
  // one of totalToSpawn.
  ++spawnCount;
  spawnedNPCs.emplace_back(npc);
  e.goLive(*copy);
  if (!npc->isActiveAndEnabled()) return npc;  // the template's root or behaviour is switched off

  npc->SpawnNPC();
  engine::Vec3 to = copy->transform().position();
  bool run = false;
  if (npc->huntPlayer) {
    const PlayerCamera* cam = PlayerCamera::main(e);
    if (const engine::GameObject* player = npc->playerObj ? npc->playerObj.get() : cam ? cam->playerObj.get() : nullptr)
      to = player->transform().position();
    run = true;
  } else if (const WaypointGroup* group = waypointGroup.get()) {
    // firstWaypoint counts from 1 and at() from 0, so 1 reads slot 0. A value below 1 or a lost
    // slot leaves the NPC's own position as its goal.
    if (const engine::Transform* first = firstWaypoint >= 1 ? group->at(firstWaypoint - 1) : nullptr)
      to = first->position();
  }
  npc->GoToPosition(to, run);
  return npc;
}

}  // namespace kit
