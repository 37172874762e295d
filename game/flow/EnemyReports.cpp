// What the game learns from the shooter kit's damage handling: every character death is an
// enemy kill towards the level's target, a head-shot kill adds to the stars, and a body
// coming into play is counted for the win panel. Wired into every engine run.
#include "engine/core/Engine.h"
#include "game/flow/GameManager.h"
#include "game/flow/levelmanager.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/damage/DeadBody.h"
#include "kit/minimap/MiniMapMarker.h"

namespace game {
namespace {

void enemyKilled(kit::CharacterDamage& dead, const kit::HitInfo&) {
  engine::Engine& e = dead.engine();
  auto& level = e.sharedValues<levelmanager::Shared>();
  level.Enemykill += 1;
  // Equal, not at least: the kills only grow, so the win sequence starts once per level.
  if (level.Enemykill != level.Totalkill) return;
  if (GameManager* gm = e.sharedValues<GameManager::Shared>().ins.get()) gm->killTargetReached();
  else e.log().error("the kill target was reached with no GameManager in the scene");
}

void headShot(kit::CharacterDamage& dead, kit::BodyPart&, const kit::HitInfo&) {
  dead.engine().sharedValues<GameManager::Shared>().totalHeadShot += 1;
}

void bodyInPlay(kit::DeadBody& body) {
  engine::Engine& e = body.engine();
  if (GameManager* gm = e.sharedValues<GameManager::Shared>().ins.get()) gm->totalkills += 1;
  // A body is no target: it leaves the map at once.
  for (kit::MiniMapMarker* marker : body.gameObject().getComponentsInChildren<kit::MiniMapMarker>(true)) {
    marker->setEnabled(false);
    e.destroy(marker);
  }
}

void wire(engine::Engine& e) {
  auto& damage = e.sharedValues<kit::CharacterDamage::Shared>();
  damage.onDeath.push_back(&enemyKilled);
  damage.onHeadShot.push_back(&headShot);
  e.sharedValues<kit::DeadBody::Shared>().onInPlay.push_back(&bodyInPlay);
}

const engine::InstallerRegistrar kWire(&wire);

}  // namespace
}  // namespace game
