// AI's movement operations: the animation state from the speed, turning, the model's yaw, and
// the use commands of allies (follow, stay, jokes).
#include <gtest/gtest.h>

#include <climits>

#include "engine/assets/Assets.h"
#include "tests/support/NpcWorld.h"

namespace {

using engine::Vec3;
using game::AI;
namespace m = engine::math;

// Adds an ally that obeys the use control to NpcWorld's helpers. Its follow, stay and joke sounds
// are one and the same clip, because the tests look at state and not at what is heard.
class AIMovement : public krv::test::NpcWorld {
 protected:
  std::shared_ptr<engine::AudioClip> clip(const char* path) {
    return eng().service<engine::Assets>().load<engine::AudioClip>(path);
  }
  AI* ally(Vec3 at = {0.f, 0.f, 2.f}) {
    return npc("Ally", at, 180.f, [&](AI& a) {
      a.followOnUse = true;
      a.jokeFx = clip("sounds/gameplay/headshot.ogg");
      a.followFx1 = a.followFx2 = a.stayFx1 = a.stayFx2 = clip("sounds/gameplay/headshot.ogg");
    });
  }
};

// SetSpeed picks the animation state from the speed and the path: 0 stands, 1 walks, 2 runs and 3
// is the shooting pose. Without a path it falls back to standing, unless attackTime is recent or
// still ahead, in which case the state is left alone.
TEST_F(AIMovement, SetSpeedBeforeAPathExistsStandsUnlessAShotHoldsThePose) {
  world();
  AI* ai = npc("Guard", {0.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 1; });
  seconds(0.5);
  struct Case {
    const char* what;
    float firedAgo;  // seconds since attackTime (negative: it lies ahead)
    int stateBefore;
    int stateAfter;
  } cases[] = {
      {"nothing fired", 3.f, 2, 0},
      {"fired within two seconds", -1.5f, 3, 3},
  };
  float x = 8.f;
  for (const Case& c : cases) {
    // At time 10 the first case puts attackTime at 7, three seconds in the past, and the second at
    // 11.5, which is still ahead.
    ai->attackTime = static_cast<float>(eng().now()) - c.firedAgo;
    ai->AnimatorComponent->setInteger("AnimState", c.stateBefore);
    ai->TravelToPoint({x, 0.f, 14.f});
    x = -x;  // a new destination: no path until the navigation runs
    ASSERT_FALSE(ai->agent->hasPath());
    ai->SetSpeed(ai->runSpeed);
    EXPECT_EQ(animState(*ai), c.stateAfter) << c.what;
    EXPECT_FLOAT_EQ(ai->stepIntervalNow(), -1.f) << c.what << ": no footsteps";
    // The path asked for above appears when the navigation has run. From then on the speed decides
    // the state, even in the case where the shooting pose was held a moment ago.
    frames(2);
    ASSERT_TRUE(ai->agent->hasPath());
    ai->SetSpeed(ai->runSpeed);
    EXPECT_EQ(animState(*ai), 2) << c.what << ": with a path it runs";
    ai->SetSpeed(ai->walkSpeed);
    EXPECT_EQ(animState(*ai), 1) << c.what;
    EXPECT_FLOAT_EQ(ai->stepIntervalNow(), ai->walkStepTime);
  }
}

TEST_F(AIMovement, DuringAShotSetSpeedZeroLeavesTheShootingState) {
  world();
  AI* ai = npc("Guard", {0.f, 0.f, 10.f});
  seconds(0.5);
  // Shoot is called directly, without a target, so the sequence is under way at once and the next
  // calls run into it.
  ai->Shoot();
  EXPECT_TRUE(ai->shotSequenceRunning());
  EXPECT_EQ(animState(*ai), 3);
  ai->SetSpeed(0.f);
  EXPECT_EQ(animState(*ai), 3);
  // The destination before the call is the yardstick: TravelToPoint during the sequence must leave
  // it exactly as it was.
  const Vec3 before = ai->agent->destination();
  ai->TravelToPoint({5.f, 0.f, 5.f});
  EXPECT_EQ(ai->agent->destination(), before) << "a move during a shot sequence is ignored";
  seconds(2);
  EXPECT_FALSE(ai->shotSequenceRunning());
}

TEST_F(AIMovement, ATurnTowardsAPointStraightAlongAnAxisEndsAtOnce) {
  world();
  struct Case {
    Vec3 offset;
    bool turns;
  } cases[] = {{{0.f, 0.f, 8.f}, false}, {{0.f, 0.f, -8.f}, false}, {{8.f, 0.f, 0.f}, false},
               {{-8.f, 0.f, 0.f}, false}, {{6.f, 0.f, -6.f}, true}};
  // The NPC stands away from the world's axes, which shows that the rule depends on the offset to
  // the point and not on where the point lies in the world.
  const Vec3 at{3.f, 0.f, 12.f};
  AI* ai = npc("Turner", at, 30.f, [](AI& a) { a.factionNum = 1; });
  seconds(0.5);
  for (const Case& c : cases) {
    // The yaw is put back to 30 degrees for every case, so the unturned ones can be held to
    // exactly that value. The last offset (6, -6) lies at a yaw of 135, a turn of 105 degrees.
    ai->transform().setEulerAngles({0.f, 30.f, 0.f});
    ai->RotateTowards(ai->transform().position() + c.offset, 10.f, 2.f, false);
    EXPECT_EQ(ai->isTurning(), c.turns) << c.offset.x << "," << c.offset.z;
    seconds(1.0);
    const float yaw = ai->transform().eulerAngles().y;
    if (c.turns) EXPECT_NEAR(yaw, 135.f, 2.f);
    else EXPECT_NEAR(yaw, 30.f, 1e-3f) << c.offset.x << "," << c.offset.z;
    // The routine is stopped by its name, so a turn still running cannot carry over into the next
    // case.
    ai->stopRoutines("RotateTowards");
  }
}

TEST_F(AIMovement, AfterGoToPositionTheNextAttackTurnOnlyStopsTheAgent) {
  world();
  AI* ai = npc("Turner", {3.f, 0.f, 12.f}, 30.f, [](AI& a) { a.factionNum = 1; });
  seconds(0.5);
  // With true as its last argument, GoToPosition raises cancelRotate. The first attack turn
  // afterwards uses the flag up: it stops the agent, clears the flag and does not turn. The same
  // call made again then turns.
  ai->GoToPosition({10.f, 0.f, 20.f}, true);
  EXPECT_TRUE(ai->cancelRotate);
  ai->RotateTowards({9.f, 0.f, 6.f}, 20.f, 2.f, true);
  EXPECT_FALSE(ai->isTurning());
  EXPECT_FALSE(ai->cancelRotate);
  EXPECT_TRUE(ai->agent->isStopped);
  EXPECT_NEAR(ai->transform().eulerAngles().y, 30.f, 1e-3f);
  ai->RotateTowards({9.f, 0.f, 6.f}, 20.f, 2.f, true);
  EXPECT_TRUE(ai->isTurning()) << "the next one turns";
}

TEST_F(AIMovement, TheModelNodeSwingsNinetyDegreesInHalfASecond) {
  world();
  AI* ai = npc("Walker", {0.f, 0.f, 10.f}, 0.f, [&](AI& a) {
    // The model needs a node of its own, because the yaw routine does not run when the NPC itself
    // is the animated object.
    engine::GameObject* model = eng().createDetached("Model", &a.transform());
    a.objectWithAnims = &model->transform();
    a.movingYaw = 90.f;
  });
  seconds(0.5);
  ai->GoToPosition({0.f, 0.f, 30.f}, false);
  // Footsteps begin when the NPC really moves, so this is the moment the swing is timed from. At
  // 180 degrees a second a quarter of a second gives 45 degrees and half a second gives 90. The
  // tolerance of 4 degrees is worth about 0.02 seconds.
  ASSERT_TRUE(until([&] { return ai->stepIntervalNow() > 0.f; }, 2.0));
  seconds(0.25);
  EXPECT_NEAR(number(*ai, "yawAmt"), 45.f, 4.f);
  seconds(0.25);
  EXPECT_NEAR(number(*ai, "yawAmt"), 90.f, 1e-3f);
  EXPECT_NEAR(ai->objectWithAnims->localEulerAngles().y, 90.f, 0.01f);
}

TEST_F(AIMovement, TwoUsePressesWithinHalfASecondToggleFollowingOnce) {
  world();
  AI* a = ally();
  seconds(0.5);
  a->CommandNPC();
  EXPECT_TRUE(a->followPlayer);
  // The presses come at 0, 0.3 and 0.6 seconds. The third is just 0.3 seconds after the second and
  // still works, so an ignored press does not start the half second again.
  seconds(0.3);
  a->CommandNPC();
  EXPECT_TRUE(a->followPlayer) << "too soon: ignored";
  seconds(0.3);
  a->CommandNPC();
  EXPECT_FALSE(a->followPlayer) << "stay";
  EXPECT_EQ(a->homePosition(), a->transform().position()) << "it stays here";
}

TEST_F(AIMovement, ThirtyFourQuickUsePressesPlayOneJokeAndAPauseStartsTheCountAgain) {
  world();
  AI* a = ally();
  seconds(0.5);
  int jokes = 0;
  float lastJoke = number(*a, "jokePlaying");
  auto press = [&] {
    a->CommandNPC();
    // jokePlaying changes whenever a joke starts, so comparing it with the last value seen counts
    // jokes without listening to the sound.
    if (number(*a, "jokePlaying") != lastJoke) {
      ++jokes;
      lastJoke = number(*a, "jokePlaying");
    }
  };
  // The default jokeActivate is 33, and the count must go past it. Thirty-three presses bring the
  // count to 33 without a joke, and the next one plays it and sets the count back to zero.
  for (int i = 0; i < 33; ++i) {
    press();
    seconds(0.2);
  }
  EXPECT_EQ(jokes, 0);
  EXPECT_EQ(a->jokesCounted(), 33);
  press();
  EXPECT_EQ(jokes, 1) << "the thirty-fourth press";
  EXPECT_EQ(a->jokesCounted(), 0);
  for (int i = 0; i < 5; ++i) {
    seconds(0.2);
    press();
  }
  EXPECT_EQ(a->jokesCounted(), 5);
  // The presses so far came 0.2 seconds apart. A gap of 0.6 is long enough to count as a pause, so
  // the five already counted are dropped.
  seconds(0.6);
  press();
  EXPECT_EQ(a->jokesCounted(), 0) << "after a pause the press itself is not counted";
  EXPECT_EQ(jokes, 1);
}

TEST_F(AIMovement, AnEnemyOrAnAllyNotFollowingOnUseIgnoresTheUseControl) {
  world();
  struct Case {
    int faction;
    bool followOnUse;
  } cases[] = {{2, true}, {1, false}};
  for (const Case& c : cases) {
    AI* a = npc("Other", {0.f, 0.f, 3.f}, 180.f, [&](AI& n) {
      n.factionNum = c.faction;
      n.followOnUse = c.followOnUse;
    });
    // Longer than the half second between accepted presses, so the press is not ignored merely for
    // coming too soon.
    seconds(0.6);
    a->CommandNPC();
    EXPECT_FALSE(a->followPlayer) << c.faction << " " << c.followOnUse;
    a->gameObject().setActive(false);
  }
}

}  // namespace

namespace {

// Covers waypoint numbers at and beyond the ends of a group, using NpcWorld as it is.
class AIWaypoints : public krv::test::NpcWorld {};

TEST_F(AIWaypoints, PickNextWaypointRefusesNumbersOutsideTheGroup) {
  world({0.f, 0.f, -35.f});
  kit::WaypointGroup* group = waypoints("Route", {{-6.f, 0.f, 10.f}, {0.f, 0.f, 10.f}, {6.f, 0.f, 10.f}});
  // The NPC stands watch and gets its group only afterwards, so no patrol of its own changes the
  // waypoint while PickNextWaypoint is called by hand.
  AI* ai = npc("Walker", {0.f, 0.f, 0.f}, 0.f, [](AI& a) { a.standWatch = true; }, false);
  ai->waypointGroup = group;
  // Numbers count from zero here, so 0 to 2 are valid and -1 and 3 lie just outside. The two
  // extremes would overflow if one were subtracted from or added to them before the range check.
  for (int n : {-1, 3, INT_MIN, INT_MAX}) EXPECT_EQ(ai->PickNextWaypoint(nullptr, n), nullptr) << n;
  EXPECT_EQ(ai->PickNextWaypoint(group->at(2), 2), group->at(1)) << "a good number still turns at the end";
}

TEST_F(AIWaypoints, AFirstWaypointNumberBelowOneStandsWatch) {
  world({0.f, 0.f, -35.f});
  kit::WaypointGroup* group = waypoints("Route", {{-6.f, 0.f, 10.f}, {6.f, 0.f, 10.f}});
  // firstWaypoint counts from 1, so 0 is already too low. Taking one from INT_MIN to get an index
  // would overflow, so the number has to be refused before that.
  for (int first : {0, -3, INT_MIN}) {
    AI* ai = npc("Guard", {0.f, 0.f, 4.f}, 0.f, [&](AI& a) {
      a.waypointGroup = group;
      a.firstWaypoint = first;
    });
    frames(2);
    EXPECT_EQ(ai->currentWaypoint(), nullptr) << first;
    ai->gameObject().setActive(false);
  }
}

}  // namespace
