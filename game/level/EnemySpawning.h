#pragma once
// A trigger volume of a level that brings in one wave of enemies the first time the player
// walks into it: a copy of the enemy template at every spawn point, then the trigger's own
// object goes off, so it never fires again in this level.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Template.h"

namespace game {

class EnemySpawning : public engine::Component {
  KRV_COMPONENT(EnemySpawning)
 public:
  std::shared_ptr<engine::Template> EnemyToSpawn;
  /// One copy per entry, at its position and rotation, in list order (duplicates included).
  std::vector<engine::Ref<engine::GameObject>> SpawnPoints;

  /// Places the wave; the trigger calls it when the player enters.
  void SpawnEnemies();

 protected:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
