#pragma once
// The NPC spawner: brings NPCs into the level from a template while it is active, up to
// `maxAlive` at a time and `totalToSpawn` in all (0: no end), one every `spawnInterval` seconds
// of game time, the first `firstDelay` seconds after it became active, at its own position or,
// in turn, at each of `spawnPoints`.
//
// Each NPC is made asleep, filled in, then woken: the spawner becomes its npcSpawner, it hunts
// the player when `huntPlayer` is set, `spawned` is set, it takes the spawner's waypoint group
// and first waypoint, `walkOnPatrol` and `standWatch` are cleared; once awake the spawner starts
// it (SpawnNPC) and orders its move (GoToPosition): a hunter runs at the player, a patroller to
// its first waypoint (it runs there, as walkOnPatrol is clear, then walks its patrol), any other
// to where it was made. A dead NPC is forgotten at once (its death tells the spawner), which
// makes room for the next one.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Template.h"

namespace kit {

class Npc;
class WaypointGroup;

class NpcSpawner : public engine::Component {
  KRV_COMPONENT(NpcSpawner)
 public:
  std::shared_ptr<engine::Template> npcTemplate;  ///< an object with the behaviour component on its root
  bool huntPlayer = false;
  engine::Ref<WaypointGroup> waypointGroup;
  int firstWaypoint = 1;
  std::vector<engine::Ref<engine::Transform>> spawnPoints;  ///< empty: the spawner's own place
  int maxAlive = 1;
  int totalToSpawn = 0;       ///< 0: spawns on for as long as it is active
  float spawnInterval = 5.f;  ///< seconds of game time between two NPCs
  float firstDelay = 0.f;     ///< seconds from activation to the first
  // ---- state ----
  std::vector<engine::Ref<Npc>> spawnedNPCs;  ///< the living NPCs it made
  int spawnCount = 0;                          ///< NPCs made so far

  /// Makes one NPC now (when the template is good); returns it or null.
  Npc* SpawnOne();
  /// The NPC died: it is no longer counted.
  void forget(Npc& npc);
  int alive() const;

 protected:
  void onEnable() override;
  void update() override;

 private:
  void spawnOp() { SpawnOne(); }
  engine::Transform& nextPoint();
  float nextTime_ = 0.f;
  size_t nextPoint_ = 0;
  bool warned_ = false;
};

}  // namespace kit
