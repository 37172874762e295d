// The player's commands to allies, bound to the player component's use control: a use press on
// an enabled NPC of faction 1 that follows on use (within reach, under the crosshair) is its
// CommandNPC; a use press on a surface further off is the registry's group move order to that
// point. Wired into every engine run.
#include "engine/core/Engine.h"
#include "kit/npc/Npc.h"
#include "kit/npc/NpcRegistry.h"
#include "kit/player/Player.h"

namespace kit {
namespace {

void onUse(Player&, engine::GameObject& target, const engine::RaycastHit&) {
  Npc* npc = target.getComponent<Npc>();
  if (!npc || !npc->isActiveAndEnabled() || npc->factionNum != 1 || !npc->followOnUse) return;
  npc->CommandNPC();
}

void onMoveOrder(Player& player, const engine::Vec3& point) {
  if (NpcRegistry* registry = NpcRegistry::find(player.engine())) registry->moveFollowers(point);
}

void wire(engine::Engine& e) {
  auto& hooks = Player::shared(e);
  hooks.onUse.push_back(&onUse);
  hooks.onMoveOrder.push_back(&onMoveOrder);
}

const engine::InstallerRegistrar kWire(&wire);

}  // namespace
}  // namespace kit
