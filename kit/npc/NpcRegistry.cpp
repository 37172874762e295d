#include "kit/npc/NpcRegistry.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "kit/npc/Npc.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

KRV_REGISTER(NpcRegistry, engine::Component)

void NpcRegistry::reflect(engine::TypeBuilder<NpcRegistry>& t) { t.field("NPCs", &NpcRegistry::NPCs); }

NpcRegistry* NpcRegistry::find(engine::Engine& engine) {
  engine::GameObject* manager = engine.find("NPC Manager");
  return manager ? manager->getComponent<NpcRegistry>() : nullptr;
}

bool NpcRegistry::registered(const Npc& npc) const {
  return std::any_of(NPCs.begin(), NPCs.end(), [&](const engine::Ref<Npc>& r) { return r.get() == &npc; });
}

void NpcRegistry::add(Npc& npc) {
  std::erase_if(NPCs, [](const engine::Ref<Npc>& r) { return !r; });
  if (!registered(npc)) NPCs.emplace_back(&npc);
  npc.npcRegistry = this;
}

void NpcRegistry::forget(Npc& npc) {
  std::erase_if(NPCs, [&](const engine::Ref<Npc>& r) { return !r || r.get() == &npc; });
}

void NpcRegistry::findClosestTarget(Npc& asking, const engine::Vec3& position, float range, int faction) {
  const PlayerWalker* walker = asking.playerWalker.get();
  engine::GameObject* player = asking.playerObj.get();

  float notice = range;
  if (!asking.heardPlayer && walker) {
    if (walker->prone) notice = asking.sneakRangeMod * 0.75f * range;
    else if (walker->crouched) notice = asking.sneakRangeMod * range;
  }

  Npc* candidate = nullptr;
  float nearest = range;
  for (const engine::Ref<Npc>& ref : NPCs) {
    Npc* other = ref.get();
    // One asleep (its object switched off) stays registered but is no one to fight: taken, it would
    // be dropped by the next sight test and taken again by the next query, for ever.
    if (!other || other == &asking || !other->isActiveAndEnabled() || !Npc::hostileTo(faction, other->factionNum))
      continue;
    const float d = engine::math::distance(position, other->transform().position());
    if (d < nearest) {
      nearest = d;
      candidate = other;
    }
  }

  // The player counts only while he is there to be found (the object active, the player component
  // on it); a hunter without a player keeps its target.
  const bool playerHere = player && player->activeInHierarchy();
  const float playerDistance =
      playerHere ? engine::math::distance(position, player->transform().position()) : std::numeric_limits<float>::infinity();
  if (playerHere && ((faction != 1 && playerDistance < notice && playerDistance < nearest) || asking.huntPlayer)) {
    asking.target = &player->transform();
    asking.TargetAIComponent = nullptr;
    asking.targetEyeHeight = 0.25f * asking.playerCapsuleHeight();
  } else if (candidate) {
    asking.TargetAIComponent = candidate;
    asking.targetEyeHeight = candidate->eyeHeight;
    asking.target = &candidate->transform();
    asking.lastVisibleTargetPosition = candidate->transform().position() + candidate->transform().up() * candidate->eyeHeight;
  }
}

void NpcRegistry::moveFollowers(const engine::Vec3& point) {
  bool spoken = false;
  // GoToPosition may change the list (a behaviour that dies on the spot): walk a snapshot of it.
  const std::vector<engine::Ref<Npc>> npcs = NPCs;
  for (const engine::Ref<Npc>& ref : npcs) {
    Npc* npc = ref.get();
    if (!npc || !npc->isActiveAndEnabled() || npc->factionNum != 1 || npc->leadPlayer) continue;
    if (!npc->followPlayer && !npc->orderedMove) continue;
    npc->GoToPosition(point, true);
    npc->followPlayer = false;
    if (!spoken) {
      spoken = true;
      const bool first = engine().random().value() > 0.5f;
      npc->speak(first ? npc->moveToFx1 : npc->moveToFx2);
    }
  }
}

}  // namespace kit
