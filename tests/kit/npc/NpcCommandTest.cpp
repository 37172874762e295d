// Orders to NPCs from the player and the level: the use control on an ally, the use press on a
// surface as the group move, and the move trigger.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/MoveTrigger.h"
#include "kit/npc/Npc.h"
#include "kit/npc/NpcRegistry.h"
#include "tests/support/KitNpcWorld.h"

namespace {

using engine::Vec3;

// Checks orders by noting them down instead of carrying them out: ToldNpc counts each order it
// gets and keeps the last point it was given. npcAt puts such an NPC live into the world and into
// the registry, then a use press or a placed trigger sets the order off over a few frames, and the
// test reads the notes. Since GoToPosition here only takes notes, a test that needs an NPC to
// arrive has to move it there itself.
struct ToldNpc : kit::Npc {
  int commands = 0, orders = 0, turns = 0;
  Vec3 orderedTo{0.f}, turnedTo{0.f};
  bool orderedRun = false;
  void CommandNPC() override { ++commands; }
  void GoToPosition(Vec3 p, bool run) override {
    ++orders;
    orderedTo = p;
    orderedRun = run;
    // Raised with every move order so that the check in RotateTowards has something to catch: the
    // turn is accepted when the flag was cleared between the order and the turn.
    cancelRotate = true;
  }
  void RotateTowards(Vec3 p, float speed, float timer, bool attacking) override {
    ++turns;
    turnedTo = p;
    EXPECT_FLOAT_EQ(speed, 10.f);
    EXPECT_FLOAT_EQ(timer, 2.f);
    EXPECT_FALSE(attacking);
    EXPECT_FALSE(cancelRotate) << "cleared before the turn, so it runs";
  }
};

class NpcCommand : public krv::test::KitNpcWorld {
 protected:
  void SetUp() override {
    world();
    frames(1);
  }
  ToldNpc* npcAt(Vec3 at, int faction, bool followOnUse) {
    auto* n = npcBody<ToldNpc>("Npc", at, 0.f, 0.4f, 1.9f);
    n->factionNum = faction;
    n->followOnUse = followOnUse;
    // Faction and follow flag are set before the object goes live, so whatever runs at that moment
    // already sees them.
    eng().goLive(n->gameObject());
    registry->add(*n);
    return n;
  }
  // One frame down and one frame up. Without the released frame a second call would look like a
  // control still held, not a new press.
  void pressUse() {
    rig.input->useHold = true;
    frames(1);
    rig.input->useHold = false;
    frames(1);
  }
};

TEST_F(NpcCommand, TheUseControlCommandsOnlyAnEnabledAllyThatFollowsOnUse) {
  struct Case {
    const char* what;
    int faction;
    bool followOnUse, enabled;
    // The first case is the one that gets the command; each of the others changes a single
    // condition of it, so a failure names the condition at fault.
    int commands;
  } cases[] = {{"an ally", 1, true, true, 1},
               {"an enemy", 2, true, true, 0},
               {"an ally that does not follow on use", 1, false, true, 0},
               {"a disabled ally", 1, true, false, 0}};
  for (const Case& c : cases) {
    ToldNpc* n = npcAt({0.f, 0.f, 2.f}, c.faction, c.followOnUse);
    n->setEnabled(c.enabled);
    pressUse();
    EXPECT_EQ(n->commands, c.commands) << c.what;
    // Every case uses the same spot in front of the player, so the old NPC has to be gone before
    // the next press.
    eng().destroy(&n->gameObject());
    frames(1);
  }
}

TEST_F(NpcCommand, AUsePressOnAFarSurfaceIsTheGroupMove) {
  ToldNpc* follower = npcAt({-3.f, 0.f, -3.f}, 1, true);
  follower->followPlayer = true;
  // The wall is 0.4 m thick around z = 20, so the face towards the player is at 20 - 0.2 = 19.8.
  // The follower stands to the side and behind, out of the line to it.
  krv::test::solidBox(eng(), "Wall", {0.f, 1.5f, 20.f}, {10.f, 3.f, 0.4f});
  pressUse();
  ASSERT_EQ(follower->orders, 1);
  EXPECT_NEAR(follower->orderedTo.z, 19.8f, 0.05f) << "the point on the wall under the crosshair";
  EXPECT_TRUE(follower->orderedRun);
  EXPECT_FALSE(follower->followPlayer);
  EXPECT_EQ(follower->commands, 0);
}

TEST_F(NpcCommand, AMoveTriggerLeadsItsNpcOnceWhileThePlayerStandsInIt) {
  ToldNpc* n = npcAt({10.f, 0.f, 10.f}, 1, true);
  engine::GameObject* point = eng().createObject("Point");
  point->transform().setPosition({20.f, 0.f, 10.f});
  engine::GameObject* zone = eng().createDetached("Zone");
  // The box reaches from -2 to 2 in x and from 6 to 10 in z: the player's start is outside, and
  // (1, 0, 7) is inside.
  zone->transform().setPosition({0.f, 1.f, 8.f});
  auto* box = zone->addComponent<engine::BoxCollider>();
  box->isTrigger = true;
  box->size = {4.f, 2.f, 4.f};
  auto* trigger = zone->addComponent<kit::MoveTrigger>();
  trigger->npc = n;
  trigger->movePoint = &point->transform();
  trigger->runToPoint = false;
  eng().goLive(*zone);

  frames(3);
  EXPECT_EQ(n->orders, 0) << "the player is not in it";
  rig.body->transform().setPosition({1.f, 0.f, 7.f});
  frames(3);
  EXPECT_EQ(n->orders, 1) << "once, however long he stays";
  EXPECT_EQ(n->orderedTo, Vec3(20.f, 0.f, 10.f));
  EXPECT_FALSE(n->orderedRun);
  EXPECT_TRUE(n->followed);
  // Stands in for the walk: 18 to 20 leaves 2 m to the move point, inside the 2.5 m that count as
  // arrived.
  n->transform().setPosition({18.f, 0.f, 10.f});
  frames(1);
  EXPECT_EQ(n->turns, 1) << "within 2.5 m it turns to the player";
  EXPECT_EQ(n->turnedTo, rig.body->transform().position());
  EXPECT_FALSE(n->followed);
  EXPECT_FALSE(trigger->enabled());
  frames(3);
  EXPECT_EQ(n->orders, 1);
}

TEST_F(NpcCommand, AMoveTriggerIgnoresAnNpcAlreadyBeingLed) {
  ToldNpc* n = npcAt({10.f, 0.f, 10.f}, 1, true);
  // The flag a trigger raises while it leads an NPC, set by hand here as if another one had him
  // already.
  n->followed = true;
  engine::GameObject* zone = eng().createDetached("Zone");
  auto* box = zone->addComponent<engine::BoxCollider>();
  box->isTrigger = true;
  // The zone stays at the origin, around the player, so he is in it from the start and the missing
  // order is down to the flag.
  box->size = {4.f, 4.f, 4.f};
  auto* trigger = zone->addComponent<kit::MoveTrigger>();
  trigger->npc = n;
  trigger->movePoint = &zone->transform();
  eng().goLive(*zone);
  frames(3);
  EXPECT_EQ(n->orders, 0);
}

}  // namespace
