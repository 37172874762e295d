/*
 * Spawns one enemy at each listed point when the player enters the trigger, then switches its own
 * object off so the trigger does not fire again. SpawnEnemies() can also be called directly, which
 * spawns without switching off.
 */
#include "game/level/EnemySpawning.h"

#include <string>

#include "engine/physics/Collider.h"
#include "game/flow/FlowSupport.h"

namespace game {

KRV_REGISTER(EnemySpawning, engine::Component)

void EnemySpawning::reflect(engine::TypeBuilder<EnemySpawning>& t) {
  t.field("EnemyToSpawn", &EnemySpawning::EnemyToSpawn)
      .field("SpawnPoints", &EnemySpawning::SpawnPoints)
      .op("SpawnEnemies", &EnemySpawning::SpawnEnemies);
}

void EnemySpawning::onTriggerEnter(engine::Collider& other) {
  // Only the player's own collider: the car and the companion are not tagged "Player".
  if (!other.gameObject().compareTag("Player")) return;
  SpawnEnemies();
  gameObject().setActive(false);
}

void EnemySpawning::SpawnEnemies() {
  if (!EnemyToSpawn) {
    // With no points there is nothing to spawn, so a missing prefab is not reported.
    if (!SpawnPoints.empty()) flow::missing(*this, "EnemyToSpawn");
    return;
  }
  for (size_t i = 0; i < SpawnPoints.size(); ++i) {
    engine::GameObject* point = flow::entry(*this, SpawnPoints, static_cast<int>(i), "SpawnPoints");
    // An unusable point is skipped and the rest still spawn.
    if (!point) continue;
    EnemyToSpawn->instantiate(engine(), point->transform().position(), point->transform().rotation());
  }
}

}  // namespace game
