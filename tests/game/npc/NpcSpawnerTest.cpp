// The NPC spawner with the game's enemy template: what it fills in, the running move it orders,
// hunters, and the dead it forgets.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/scene/Template.h"
#include "kit/npc/NpcSpawner.h"
#include "tests/support/NpcWorld.h"

namespace {

using engine::Vec3;
using game::AI;
namespace m = engine::math;

// Runs the spawner against the real enemy template in a small NPC world. spawner() hands back a
// detached object, so each test can set the public fields before goLive starts it; spawnedAI()
// then reads the result out of spawnedNPCs.
class NpcSpawnerTest : public krv::test::NpcWorld {
 protected:
  kit::NpcSpawner* spawner(Vec3 at, const char* templatePath = "scenes/gameplay/Enemy.json") {
    engine::GameObject* go = eng().createDetached("Spawner");
    go->transform().setPosition(at);
    auto* s = go->addComponent<kit::NpcSpawner>();
    s->npcTemplate = eng().service<engine::Assets>().load<engine::Template>(templatePath);
    return s;
  }
  // Null both for an index past the end and for an entry that is not an AI, so one ASSERT_NE
  // covers a missing spawn and a wrong type.
  AI* spawnedAI(kit::NpcSpawner& s, size_t i = 0) {
    return i < s.spawnedNPCs.size() ? dynamic_cast<AI*>(s.spawnedNPCs[i].get()) : nullptr;
  }
};

TEST_F(NpcSpawnerTest, ASpawnedPatrollerRunsToItsFirstWaypointThenWalks) {
  world({0.f, 0.f, -35.f});
  kit::WaypointGroup* route = waypoints("Route", {{8.f, 0.f, 10.f}, {-8.f, 0.f, 10.f}, {-8.f, 0.f, 24.f}});
  kit::NpcSpawner* s = spawner({8.f, 0.f, -10.f});
  s->waypointGroup = route;
  // Counted from one: 1 means route->at(0), as the checks below show.
  s->firstWaypoint = 1;
  s->totalToSpawn = 1;
  eng().goLive(s->gameObject());
  frames(1);
  AI* ai = spawnedAI(*s);
  ASSERT_NE(ai, nullptr);
  EXPECT_TRUE(ai->spawned);
  EXPECT_EQ(ai->npcSpawner.get(), s);
  EXPECT_EQ(ai->waypointGroup.get(), route);
  EXPECT_FALSE(ai->standWatch);
  EXPECT_FALSE(ai->walkOnPatrol);
  EXPECT_EQ(ai->currentWaypoint(), route->at(0));
  EXPECT_EQ(ai->homePosition(), route->at(0)->position());
  EXPECT_FALSE(ai->orderedMove) << "it is sent to its waypoint, not ordered to stay there";
  seconds(1);
  EXPECT_FLOAT_EQ(ai->speedAmount(), ai->runSpeed) << "running to the first waypoint";
  // The current waypoint changes to the second only on reaching the first, which is also when
  // walkOnPatrol turns true.
  ASSERT_TRUE(until([&] { return ai->currentWaypoint() == route->at(1); }, 10.0));
  EXPECT_TRUE(ai->walkOnPatrol);
  seconds(0.4);
  EXPECT_FLOAT_EQ(ai->speedAmount(), ai->walkSpeed) << "walking from then on";
  seconds(3);
  EXPECT_EQ(s->spawnCount, 1) << "one in all";
}

TEST_F(NpcSpawnerTest, AHunterSpawnerSendsHuntersOneAtATimeAndForgetsTheDead) {
  world();
  kit::NpcSpawner* s = spawner({0.f, 0.f, 35.f});
  s->huntPlayer = true;
  s->maxAlive = 1;
  s->totalToSpawn = 2;
  s->spawnInterval = 2.f;
  eng().goLive(s->gameObject());
  frames(1);
  AI* first = spawnedAI(*s);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->huntPlayer);
  EXPECT_EQ(first->factionNum, 2);
  EXPECT_FLOAT_EQ(first->attackRange, 2048.f);
  EXPECT_EQ(first->target.get(), &rig.body->transform());
  EXPECT_EQ(first->homePosition(), Vec3(0.f, 0.f, 0.f)) << "ordered to the player's position";
  // Longer than the 2 s interval, so only maxAlive can be holding the second hunter back.
  seconds(3);
  EXPECT_EQ(s->spawnCount, 1) << "one at a time";
  // He started 35 m away, so under 25 means he has covered more than 10.
  EXPECT_LT(m::distance(first->transform().position(), {0.f, 0.f, 0.f}), 25.f) << "running at him";
  first->getComponent<kit::CharacterDamage>()->Hit(1000);
  // No frame runs after the hit, so the list must be emptied within the Hit call itself.
  EXPECT_TRUE(s->spawnedNPCs.empty()) << "the dead one is forgotten at once";
  seconds(2.1);
  EXPECT_EQ(s->spawnCount, 2);
  ASSERT_NE(spawnedAI(*s), nullptr);
  spawnedAI(*s)->getComponent<kit::CharacterDamage>()->Hit(1000);
  // More than two intervals with nobody alive: only totalToSpawn stops a third.
  seconds(5);
  EXPECT_EQ(s->spawnCount, 2) << "two in all";
}

TEST_F(NpcSpawnerTest, ATemplateWithoutABehaviourIsRefusedAndItsCopyRemoved) {
  world();
  kit::NpcSpawner* s = spawner({0.f, 0.f, 20.f}, "scenes/gameplay/EnemyBody.json");
  eng().goLive(s->gameObject());
  frames(2);
  // A refused copy does not count as a spawn.
  EXPECT_EQ(s->spawnCount, 0);
  EXPECT_TRUE(logHas("error: NpcSpawner on /Spawner: the template scenes/gameplay/EnemyBody.json has no NPC behaviour on "
                     "its root; the copy is removed"));
  EXPECT_EQ(eng().find("EnemyBody"), nullptr);
}

}  // namespace
