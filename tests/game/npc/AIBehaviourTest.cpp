// AI's loops: the range after a hit, patrols that end, followers' pace, the search after losing
// sight and the walk home, the hunter, and the shooting angle.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/NpcWorld.h"

namespace {

using engine::Vec3;
using game::AI;
namespace m = engine::math;

// Builds on NpcWorld's world, npc and wait helpers and adds two measures: how far an NPC stands
// from a point, and how far its facing is turned away from one.
class AIBehaviour : public krv::test::NpcWorld {
 protected:
  float distanceTo(const AI& ai, Vec3 p) { return m::distance(ai.transform().position(), p); }
  // The angle in degrees between the NPC's forward direction and the line from its eye to the
  // point. The vertical part of that line is dropped, so a target whose height differs from the
  // eye's does not add to the angle.
  float facingOff(const AI& ai, Vec3 point) {
    Vec3 offset = point - ai.eyePoint();
    offset.y = 0.f;
    return m::angle(ai.transform().forward(), offset);
  }
};

TEST_F(AIBehaviour, AHitNpcSeesSixTimesAsFarForSixSeconds) {
  world();
  wall({0.f, 1.5f, 20.f}, {30.f, 3.f, 0.4f});  // the player stays out of sight
  AI* guard = npc("Guard", {0.f, 0.f, 34.f}, 180.f, [](AI& a) {
    a.factionNum = 2;
    a.attackRange = 10.f;
  });
  seconds(1.5);
  EXPECT_FLOAT_EQ(guard->attackRangeAmt, 10.f);
  EXPECT_EQ(guard->target.get(), nullptr) << "the player is beyond 10 m";
  // There is no attacker here, so nothing hands the guard a target. The hit just starts the wider
  // range, and the registry search has to find the player by itself.
  guard->getComponent<kit::CharacterDamage>()->applyDamage(1.f, nullptr, false, nullptr);
  seconds(0.4);
  EXPECT_FLOAT_EQ(guard->attackRangeAmt, 60.f);
  EXPECT_EQ(guard->target.get(), &rig.body->transform()) << "the registry finds him at 34 m now";
  // The waits after the hit add up to 0.4, 5.4 and 6.4 seconds. The last two lie on either side of
  // the six-second limit, with the range still 60 at 5.4 and back to 10 at 6.4.
  seconds(5.0);
  EXPECT_FLOAT_EQ(guard->attackRangeAmt, 60.f);
  seconds(1.0);
  EXPECT_FLOAT_EQ(guard->attackRangeAmt, 10.f);
}

TEST_F(AIBehaviour, PatrolsThatEndStandWatchAtTheirLastWaypoint) {
  // The player starts 34 m from where the NPC spawns and further still from the waypoints. That is
  // beyond the default attack range of 30 m, so no fight interrupts the patrol.
  world({0.f, 0.f, -30.f});
  struct Case {
    const char* what;
    std::vector<Vec3> route;
    bool once;
  } cases[] = {
      {"patrolOnce", {{-6.f, 0.f, 10.f}, {0.f, 0.f, 12.f}, {6.f, 0.f, 10.f}}, true},
      {"one waypoint", {{4.f, 0.f, 14.f}}, false},
  };
  for (const Case& c : cases) {
    kit::WaypointGroup* group = nullptr;
    if (c.route.size() == 3) group = waypoints("Route", {c.route[0], c.route[1], c.route[2]});
    else group = waypoints("Route", {c.route[0]});
    AI* ai = npc(c.what, {0.f, 0.f, 4.f}, 0.f, [&](AI& a) {
      a.waypointGroup = group;
      a.patrolOnce = c.once;
      a.walkSpeed = 3.f;
    });
    const Vec3 last = c.route.back();
    // Both parts matter: the home position must have become exactly the last waypoint, and the NPC
    // must have come within 2.5 m of it, which is the default pickNextDestDist. After that, three
    // more seconds must not draw it away.
    EXPECT_TRUE(until([&] { return ai->homePosition() == last && distanceTo(*ai, last) < 2.5f; }, 20.0)) << c.what;
    seconds(3);
    EXPECT_LT(distanceTo(*ai, last), 2.5f) << c.what << ": it stays at the last waypoint";
    EXPECT_EQ(ai->homePosition(), last) << c.what;
    // Both cases spawn at the same spot, so the finished NPC is put away before the next one
    // arrives.
    ai->gameObject().setActive(false);
  }
}

TEST_F(AIBehaviour, APatrolVisitsItsWaypointsToTheEndAndBack) {
  world({0.f, 0.f, -30.f});
  kit::WaypointGroup* group = waypoints("Route", {{-6.f, 0.f, 10.f}, {0.f, 0.f, 10.f}, {6.f, 0.f, 10.f}});
  AI* ai = npc("Walker", {-6.f, 0.f, 2.f}, 0.f, [&](AI& a) {
    a.waypointGroup = group;
    a.walkSpeed = 4.f;
  });
  // Waypoints are noted from 1, one more than their index in the group. The list starts with the
  // waypoint the NPC already has when npc returns, so the first entry does not depend on a frame
  // being run.
  std::vector<int> visited{group->indexOf(ai->currentWaypoint()) + 1};
  until([&] {
    const int n = group->indexOf(ai->currentWaypoint()) + 1;
    // Only a change is recorded, so the list holds the order of the waypoints and not the number
    // of polls. Seven entries cover the way out, the way back and a second way out: 1, 2, 3, 2, 1,
    // 2, 3. If the 40 seconds run out first, the shorter list fails the comparison.
    if (n != visited.back()) visited.push_back(n);
    return visited.size() >= 7;
  }, 40.0);
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 2, 1, 2, 3}));
  EXPECT_FLOAT_EQ(ai->speedAmount(), 4.f) << "at the walking pace";
}

TEST_F(AIBehaviour, APatrolWhoseWaypointIsLostStandsWatch) {
  world({0.f, 0.f, -30.f});
  kit::WaypointGroup* group = waypoints("Route", {{-6.f, 0.f, 10.f}, {0.f, 0.f, 10.f}, {6.f, 0.f, 10.f}});
  AI* ai = npc("Walker", {-6.f, 0.f, 8.f}, 0.f, [&](AI& a) {
    a.waypointGroup = group;
    a.walkSpeed = 2.f;
  });
  // Waiting for index 1 means the NPC has moved on from its first waypoint and is on its way to
  // the middle one, which is then destroyed under it.
  ASSERT_TRUE(until([&] { return group->indexOf(ai->currentWaypoint()) == 1; }, 10.0));
  eng().destroy(&ai->currentWaypoint()->gameObject());
  seconds(1);
  EXPECT_EQ(ai->currentWaypoint(), nullptr);
  const Vec3 stoodAt = ai->transform().position();
  // At 2 m/s a patrol that carried on would cover about 4 m in these two seconds, so the 3 m limit
  // tells it apart from an NPC that has given up the route.
  seconds(2);
  EXPECT_LT(distanceTo(*ai, stoodAt), 3.f) << "it stands watch (walking back home at most)";
}

TEST_F(AIBehaviour, AFollowerRunsBeyondFiveWalksAfterTwoSecondsAndStopsWithinTwoAndAHalf) {
  world();
  AI* ally = npc("Ally", {0.f, 0.f, 12.f}, 180.f, [](AI& a) {
    a.followPlayer = true;
    a.runSpeed = 3.f;
    a.walkSpeed = 1.f;
  });
  frames(1);
  EXPECT_FLOAT_EQ(ally->speedAmount(), 3.f) << "12 m away: it runs";
  // Being near is not enough, the speed must be zero as well. From 12 m at 3 m/s the ally needs a
  // little over three seconds to come within 2.5 m, well inside the eight allowed.
  ASSERT_TRUE(until([&] { return distanceTo(*ally, {0.f, 0.f, 0.f}) <= 2.5f && ally->speedAmount() == 0.f; }, 8.0));
  EXPECT_EQ(animState(*ally), 0);
  // The running pace outlasts the last run by two seconds. Without this longer wait the ally could
  // still run at 4 m, and the walking check below would fail.
  seconds(2.5);
  auto playerTo = [&](Vec3 p) { rig.body->transform().setPosition(p); };
  const Vec3 at = ally->transform().position();
  playerTo(at + Vec3(0.f, 0.f, -4.f));
  seconds(0.35);
  EXPECT_FLOAT_EQ(ally->speedAmount(), 1.f) << "4 m, long after its last run: it walks";
  playerTo(ally->transform().position() + Vec3(0.f, 0.f, -8.f));
  seconds(0.35);
  EXPECT_FLOAT_EQ(ally->speedAmount(), 3.f) << "8 m: it runs";
  const float ranAt = static_cast<float>(eng().now());
  // The player keeps 4 m ahead of it: within 5, but it keeps the running pace for 2 s.
  ASSERT_TRUE(until([&] {
    // The player is put back 4 m ahead at every poll, which keeps the distance between the
    // stopping limit of 2.5 m and the running limit of 5 m. If he stood still, the ally would
    // close the 1.5 m gap in half a second and stop before its pace could drop to walking.
    playerTo(ally->transform().position() + Vec3(0.f, 0.f, -4.f));
    return ally->speedAmount() == 1.f;
  }, 4.0));
  EXPECT_NEAR(static_cast<float>(eng().now()) - ranAt, 2.f, 0.35f) << "walking again two seconds after its last run";
}

TEST_F(AIBehaviour, AnEnemyThatLosesSightSearchesForSixSecondsThenWalksHome) {
  world();
  // The wall runs from z -38 to 38 at x 8, so the player at x 14 is hidden from the guard at x 0
  // while a way round the ends remains.
  wall({8.f, 1.5f, 0.f}, {0.4f, 3.f, 76.f});
  const Vec3 home{0.f, 0.f, 20.f};
  AI* guard = npc("Guard", home, 180.f, [](AI& a) {
    a.factionNum = 2;
    a.runSpeed = 2.f;
    a.walkSpeed = 1.f;
    a.attackRange = 60.f;  // the way round the wall never takes it out of range
  });
  // The guard must have seen him first, otherwise there is no sight to lose and the six seconds
  // never begin.
  ASSERT_TRUE(until([&] { return guard->targetVisible; }, 3.0));
  rig.body->transform().setPosition({14.f, 0.f, 0.f});  // behind the wall
  frames(1);
  const float lostAt = static_cast<float>(eng().now());
  seconds(5.0);
  EXPECT_EQ(guard->target.get(), &rig.body->transform()) << "still after him";
  EXPECT_FALSE(guard->targetVisible);
  // At 2 m/s it could cover up to 10 m in five seconds. Being more than 4 m from home shows a real
  // chase and also gives it a walk home to make.
  EXPECT_GT(distanceTo(*guard, home), 4.f) << "it ran towards where he is";
  ASSERT_TRUE(until([&] { return guard->target.get() == nullptr; }, 2.0));
  // The six seconds count from the frame after the player moved. The tolerance of 0.7 leaves room
  // for the guard noticing the loss, and dropping the target, somewhat late.
  EXPECT_NEAR(static_cast<float>(eng().now()) - lostAt, 6.f, 0.7f);
  const Vec3 stoppedAt = guard->transform().position();
  seconds(1);
  EXPECT_FLOAT_EQ(guard->speedAmount(), 1.f) << "walking";
  ASSERT_TRUE(until([&] { return distanceTo(*guard, home) <= 2.5f; }, 20.0));
  EXPECT_GT(m::distance(stoppedAt, home), 4.f);
}

TEST_F(AIBehaviour, AHunterChasesFromAnyDistanceAndIdlesOnceThePlayerIsGone) {
  world();
  AI* hunter = npc("Hunter", {0.f, 0.f, 38.f}, 0.f, [](AI& a) {
    a.huntPlayer = true;
    a.runSpeed = 4.f;
  });
  seconds(3);
  // It starts at 38 m, and three seconds at 4 m/s bring it to about 26 m. It also spawned facing
  // away, so it did not need to see him to set off.
  EXPECT_LT(distanceTo(*hunter, {0.f, 0.f, 0.f}), 30.f) << "running at him from beyond its range";
  rig.body->setActive(false);
  seconds(1);
  EXPECT_EQ(hunter->target.get(), nullptr);
  // The destination is kept after the target is gone. It must stay the same when the player comes
  // back somewhere else, which shows that his return does not start the chase again.
  const Vec3 lastDestination = hunter->agent->destination();
  rig.body->transform().setPosition({-30.f, 0.f, -30.f});
  rig.body->setActive(true);
  seconds(3);
  EXPECT_EQ(hunter->target.get(), nullptr) << "nothing restarts its loop";
  EXPECT_EQ(hunter->agent->destination(), lastDestination);
  EXPECT_GT(distanceTo(*hunter, {-30.f, 0.f, -30.f}), 30.f);
}

TEST_F(AIBehaviour, NoShotLeavesWhileTheNpcFacesMoreThanThreeDegreesOff) {
  world();
  // Off the player's axis (a point straight north, south, east or west is never turned to), and
  // ten degrees off facing him.
  const float facingHim = std::atan2(-3.f, -10.f) * m::kRad2Deg + 360.f;
  // The player lies at (-3, -10) from the guard. The arctangent gives about -163.3 degrees, 360 is
  // added to make 196.7, and the guard is placed at 206.7.
  AI* guard = npc("Guard", {3.f, 0.f, 10.f}, facingHim + 10.f, [](AI& a) { a.factionNum = 2; });
  auto* gun = guard->getComponent<kit::NpcAttack>();
  // Every turn it starts ends on its first step: it keeps facing ten degrees off.
  for (int i = 0; i < 180; ++i) {
    // The flag has to be raised again before every frame, since a turn that ends on it clears the
    // way for the next one.
    guard->cancelRotate = true;
    frames(1);
  }
  EXPECT_EQ(gun->shotsFired, 0);
  // The guard knows where the player is and still faces away from him, so the angle is what held
  // the shot back.
  EXPECT_GT(facingOff(*guard, guard->lastVisibleTargetPosition), 9.f);
  float offAtShot = 1e9f;
  until([&] {
    // The angle is taken at the first poll that finds a shot sequence running. The starting value
    // of 1e9 means none was seen yet. If none ever starts, it stays there and fails the
    // three-degree check.
    if (guard->shotSequenceRunning() && offAtShot > 1e8f) offAtShot = facingOff(*guard, guard->lastVisibleTargetPosition);
    return gun->shotsFired > 0;
  }, 3.0);
  EXPECT_EQ(gun->shotsFired, 1) << "free to turn, it turns and shoots";
  EXPECT_LT(offAtShot, 3.f);
  EXPECT_EQ(animState(*guard), 3);
}

}  // namespace

namespace {

// Covers fights in which one side vanishes or dies in the middle, using NpcWorld as it is.
class AIFaults : public krv::test::NpcWorld {};

TEST_F(AIFaults, ATargetDestroyedMidFightEndsTheAttackAndTheNpcGoesBackToItsPost) {
  world({0.f, 0.f, -38.f});
  AI* police = npc("Police", {-2.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 1; });
  AI* gangster = npc("Gangster", {2.f, 0.f, 20.f}, 180.f, [](AI& a) { a.factionNum = 2; });
  // Factions 1 and 2 are enemies, so the two find each other. The player is 48 m from the police
  // NPC, beyond the default range, and takes no part.
  ASSERT_TRUE(until([&] { return police->TargetAIComponent.get() == gangster && police->targetVisible; }, 4.0));
  eng().destroy(&gangster->gameObject());
  frames(1);
  // Losing the target and ending the shot sequence may happen at different moments, so the wait
  // asks for both before the remaining fields are read.
  ASSERT_TRUE(until([&] { return police->target.get() == nullptr && !police->shotSequenceRunning(); }, 3.0));
  EXPECT_EQ(police->TargetAIComponent.get(), nullptr);
  EXPECT_FALSE(police->damaged);
  seconds(3);
  EXPECT_LT(engine::math::distance(police->transform().position(), police->homePosition()), 2.5f)
      << "back at its post";
}

TEST_F(AIFaults, AnNpcKilledWhileItShootsStopsThere) {
  world({0.f, 0.f, -38.f});
  AI* police = npc("Police", {-2.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 1; });
  AI* gangster = npc("Gangster", {2.f, 0.f, 20.f}, 180.f, [](AI& a) { a.factionNum = 2; });
  ASSERT_TRUE(until([&] { return gangster->shotSequenceRunning(); }, 6.0));
  // A Ref turns false once its object is destroyed. The plain gangster pointer may be read right
  // after the hit, but no longer once the frame has replaced the body.
  engine::Ref<engine::GameObject> body = &gangster->gameObject();
  auto* hp = police->getComponent<kit::CharacterDamage>();
  gangster->getComponent<kit::CharacterDamage>()->Hit(1000);
  EXPECT_FALSE(gangster->enabled());
  // The police NPC's hit points are noted after the kill, so damage it took earlier in the fight
  // does not count. Only a shot that left after the death could lower them.
  const float left = hp->hitPoints;
  frames(1);
  EXPECT_FALSE(body) << "its body took its place";
  seconds(2);
  EXPECT_FLOAT_EQ(hp->hitPoints, left) << "the shot it was aiming never left";
  EXPECT_EQ(police->target.get(), nullptr) << "its opponent let go of it";
}

}  // namespace
