// Agents as NPC code drives them: around a building, stopping and resuming, when a path
// counts as planned, off the mesh, avoiding each other, warping and being moved by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/engine/nav/NavFixture.h"

namespace krv::test {
namespace {

using engine::Vec3;

/// Sets a destination and a new speed in its Update, as an NPC does, and notes what the
/// agent says then and in LateUpdate, after the navigation phase.
class DestinationSetter : public engine::Component {
  KRV_COMPONENT(DestinationSetter)
 public:
  engine::NavMeshAgent* agent = nullptr;
  Vec3 target{0.f};
  // Set by the test for one frame; lateUpdate clears it, so the destination is not set again in
  // the frames that follow.
  bool armed = false;
  // These four start as the opposite of what the test expects, so a callback that did not run
  // makes the first round fail.
  bool pathInUpdate = true, pendingInUpdate = false;
  bool pathInLateUpdate = false, pendingInLateUpdate = true;

 protected:
  void update() override {
    if (!armed) return;
    // The answers are read right after the request, before the navigation phase of this frame has
    // had a chance to plan.
    agent->setDestination(target);
    agent->speed = 5.f;
    pathInUpdate = agent->hasPath();
    pendingInUpdate = agent->pathPending();
  }
  void lateUpdate() override {
    if (!armed) return;
    pathInLateUpdate = agent->hasPath();
    pendingInLateUpdate = agent->pathPending();
    armed = false;
  }
};
KRV_REGISTER(DestinationSetter, engine::Component)
void DestinationSetter::reflect(engine::TypeBuilder<DestinationSetter>&) {}

class NavMeshAgentTest : public NavFixture {
 protected:
  /// How close "arrived" is: the stopping distance, and never less than a centimetre.
  static float reach(const engine::NavMeshAgent* a) { return std::max(a->stoppingDistance, 0.01f) + 1e-3f; }
  /// Steps until the agent has arrived (path planned, within its stopping distance, at rest).
  bool walk(engine::NavMeshAgent* a, double maxSeconds, const std::function<void()>& everyFrame = {}) {
    // Time advances in whole frames and the check comes after each one, so an agent that starts at
    // its goal still takes a step. Running out of time returns false and leaves the failure
    // message to the caller.
    for (double t = 0; t < maxSeconds; t += kStep) {
      frames(1);
      if (everyFrame) everyFrame();
      // hasPath is needed because an agent on the mesh without a path reports a remaining distance
      // of 0, which would pass for arrival. The speed limit rejects one that is inside its
      // stopping distance but still moving.
      if (a->hasPath() && a->remainingDistance() <= reach(a) && glm::length(a->velocity()) < 0.05f)
        return true;
    }
    return false;
  }
};

struct AroundCase {
  const char* name;
  float yaw;               // degrees the building is turned
  float stoppingDistance;  // metres
};

// Runs the same walk for several building angles and stopping distances.
class AroundBuilding : public NavMeshAgentTest, public ::testing::WithParamInterface<AroundCase> {};

TEST_P(AroundBuilding, BendsRoundItArrivesWithinStoppingDistanceAndNeverEntersIt) {
  const AroundCase& c = GetParam();
  const Vec3 center{0.f, 3.f, 0.f}, size{8.f, 6.f, 8.f};
  floor();
  box("Building", center, size, c.yaw);
  // The line from start to goal passes through the origin, the middle of the building, so a detour
  // is unavoidable.
  const Vec3 start{0.5f, 0.f, -12.f}, goal{-0.5f, 0.f, 12.f};
  engine::NavMeshAgent* a = agent("Walker", start);
  a->stoppingDistance = c.stoppingDistance;
  ASSERT_TRUE(a->setDestination(goal));

  // Starting at infinity and 0 lets the first sampled frame replace both extremes.
  float closest = std::numeric_limits<float>::infinity(), widest = 0;
  // The callback samples the position after every frame, so a brief cut through a corner is caught
  // even though the agent ends up in the right place.
  bool arrived = walk(a, 30.0, [&] {
    Vec3 p = a->transform().position();
    closest = std::min(closest, distanceToFootprint(p, center, size, c.yaw));
    // The unturned building ends at x = 4, and turning it by 20 degrees pushes its corner out to
    // about 5.1, so passing it takes more than 4 m sideways.
    widest = std::max(widest, std::fabs(p.x));
  });

  ASSERT_TRUE(arrived) << "stopped at " << a->transform().position().x << ", " << a->transform().position().z;
  EXPECT_LE(flatDistance(a->transform().position(), goal), reach(a));
  // The straight line runs through the building; the walk went round its side.
  EXPECT_GT(widest, 4.f);
  // The mesh keeps an agent radius (0.5 m) off the walls, less a little for the voxels.
  EXPECT_GT(closest, 0.3f);
  // On the floor the whole way, not on the roof or under the ground.
  EXPECT_NEAR(a->transform().position().y, 0.f, 0.15f);

  // Asks the mesh directly for the same route. Two corners would be just start and goal, so more
  // than two proves a bend.
  engine::NavPath path = nav().mesh().findPath(start, goal);
  ASSERT_EQ(path.status, engine::NavPathStatus::Complete);
  EXPECT_GT(path.corners.size(), 2u) << "the planned path is straight";
}

INSTANTIATE_TEST_SUITE_P(Cases, AroundBuilding,
                         ::testing::Values(AroundCase{"square_stop_half_metre", 0.f, 0.5f},
                                           AroundCase{"turned_45_stop_two_metres", 45.f, 2.f},
                                           AroundCase{"turned_20_stop_at_the_point", 20.f, 0.f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  bool byField;  // the scene or a script writes isStopped instead of calling stop()/resume()
};

// Both ways of stopping must behave alike, so one test body serves the calls and the field.
class StopResume : public NavMeshAgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopResume, HoldsStillKeepingItsPathThenGoesOnToArrive) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {0.f, 0.f, -15.f});
  a->speed = 3.f;
  a->acceleration = 10.f;
  const Vec3 goal{0.f, 0.f, 15.f};
  ASSERT_TRUE(a->setDestination(goal));
  // At 10 m/s² the agent needs 0.3 s to reach 3 m/s, so it is at full speed well before the check.
  seconds(1.0);
  ASSERT_GT(glm::length(a->velocity()), 2.f);

  if (GetParam().byField) a->isStopped = true;
  else a->stop();
  seconds(1.0);  // braking from 3 m/s at 10 m/s² takes 0.3 s
  Vec3 held = a->transform().position();
  // The position was recorded after the braking second; this further second shows that the agent
  // does not creep.
  seconds(1.0);
  EXPECT_LT(flatDistance(a->transform().position(), held), 1e-3f);
  EXPECT_LT(glm::length(a->velocity()), 1e-3f);
  // Stopping is a pause: the path survives, unlike after resetPath.
  EXPECT_TRUE(a->hasPath());
  // The route is 30 m and roughly a second of walking uses only about 4 m of it, so far more than
  // 10 m must be left.
  EXPECT_GT(a->remainingDistance(), 10.f);

  if (GetParam().byField) a->isStopped = false;
  else a->resume();
  // Set before walk, which reads it through reach to decide what counts as arrived. The remaining
  // 26 m take about 9 s at this speed.
  a->stoppingDistance = 0.25f;
  EXPECT_TRUE(walk(a, 20.0));
  EXPECT_LE(flatDistance(a->transform().position(), goal), 0.25f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopResume,
                         ::testing::Values(StopCase{"calls", false}, StopCase{"field", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one request through a frame: Update sets it and sees it pending, the navigation phase
// plans it, and LateUpdate sees a finished path.
TEST_F(NavMeshAgentTest, HasNoPathInTheFrameItsDestinationIsSetUntilTheNavigationPhaseRan) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {0.f, 0.f, 0.f});
  auto* setter = a->gameObject().addComponent<DestinationSetter>();
  setter->agent = a;
  for (Vec3 target : {Vec3{10.f, 0.f, 10.f}, Vec3{-10.f, 0.f, 5.f}}) {  // fresh, then replacing a planned path
    setter->target = target;
    setter->armed = true;
    // A single frame covers Update, the navigation phase and LateUpdate, so all four answers
    // belong to the same request.
    frames(1);
    EXPECT_FALSE(setter->pathInUpdate) << "to " << target.x;
    EXPECT_TRUE(setter->pendingInUpdate);
    EXPECT_TRUE(setter->pathInLateUpdate);
    EXPECT_FALSE(setter->pendingInLateUpdate);
    EXPECT_EQ(a->destination(), target);
    // Lets the agent walk for a while, so the second target replaces a path already in use.
    frames(10);
  }
  // The speed written in Update is still there, so the agent did not overwrite the field.
  EXPECT_EQ(a->speed, 5.f);
}

TEST_F(NavMeshAgentTest, SettingTheSameDestinationAgainKeepsThePath) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {0.f, 0.f, 0.f});
  ASSERT_TRUE(a->setDestination({10.f, 0.f, 0.f}));
  frames(5);
  ASSERT_TRUE(a->hasPath());
  // Checked without stepping a frame: if the repeat dropped the path and planned it again, hasPath
  // would be false here and pathPending true.
  EXPECT_TRUE(a->setDestination({10.f, 0.f, 0.f}));
  EXPECT_TRUE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
}

// A spot from which the agent must not be pulled onto the mesh.
struct OffMeshCase {
  const char* name;
  Vec3 at;
};

class OffMesh : public NavMeshAgentTest, public ::testing::WithParamInterface<OffMeshCase> {};

TEST_P(OffMesh, IsNotOnTheMeshRefusesDestinationsAndStaysPut) {
  // A 20 m floor ends at x = 10, so the case beside it at 14 is 4 m past the edge.
  floor(20.f);
  const Vec3 at = GetParam().at;
  engine::NavMeshAgent* a = agent("Lost", at);
  frames(2);
  EXPECT_FALSE(a->isOnNavMesh());
  // The destination itself lies on the floor, so the refusal comes from where the agent stands.
  EXPECT_FALSE(a->setDestination({2.f, 0.f, 2.f}));
  frames(30);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  // Infinity marks an agent off the mesh, while one on the mesh without a path reports 0. Code
  // comparing distances therefore cannot mistake a lost agent for one that has arrived.
  EXPECT_EQ(a->remainingDistance(), std::numeric_limits<float>::infinity());
  // Exact equality is intended: after 32 frames the navigation phase must not have written to this
  // transform at all.
  EXPECT_EQ(a->transform().position(), at);
  EXPECT_EQ(a->velocity(), Vec3(0.f));
}

INSTANTIATE_TEST_SUITE_P(Cases, OffMesh,
                         ::testing::Values(OffMeshCase{"far_away", {500.f, 0.f, 500.f}},
                                           OffMeshCase{"beside_the_floor", {14.f, 0.f, 0.f}},
                                           OffMeshCase{"up_in_the_air", {0.f, 10.f, 0.f}},
                                           OffMeshCase{"under_the_floor", {0.f, -4.f, 0.f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshAgentTest, AnAgentNearTheFloorIsPutOnIt) {
  floor(20.f);
  engine::NavMeshAgent* a = agent("Dropped", {3.f, 0.8f, 2.f});  // spawned a little above the ground
  // Asked before any frame has run; the transform is checked after the next one. Only the height
  // may change noticeably, x stays within a millimetre.
  EXPECT_TRUE(a->isOnNavMesh());
  frames(1);
  EXPECT_NEAR(a->transform().position().y, 0.f, 0.15f);
  EXPECT_NEAR(a->transform().position().x, 3.f, 1e-3f);
}

TEST_F(NavMeshAgentTest, OnAnEmptySceneEveryAgentIsOffTheMesh) {
  engine::NavMeshAgent* a = agent("Alone", {0.f, 0.f, 0.f});
  // With no colliders there is no mesh, so the request is refused and nearestPoint gives an empty
  // optional instead of a made-up point.
  EXPECT_FALSE(a->setDestination({1.f, 0.f, 1.f}));
  frames(3);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(nav().mesh().nearestPoint({0.f, 0.f, 0.f}).has_value());
}

TEST_F(NavMeshAgentTest, TwoAgentsCrossingHeadOnKeepApartAndBothArrive) {
  floor();
  engine::NavMeshAgent* a = agent("East", {-8.f, 0.f, 0.f});
  // The 5 cm offset in z keeps the meeting from being perfectly symmetrical.
  engine::NavMeshAgent* b = agent("West", {8.f, 0.f, 0.05f});
  for (auto* x : {a, b}) x->stoppingDistance = 0.3f;
  ASSERT_TRUE(a->setDestination({8.f, 0.f, 0.f}));
  ASSERT_TRUE(b->setDestination({-8.f, 0.f, 0.f}));
  float closest = std::numeric_limits<float>::infinity();
  bool both = false;
  // Steps both agents together, which walk cannot do for two, and stops as soon as both have
  // arrived. The gap is sampled every frame because the closest moment lies in the middle of the
  // crossing.
  for (double t = 0; t < 20.0 && !both; t += kStep) {
    frames(1);
    closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position()));
    both = a->hasPath() && b->hasPath() && a->remainingDistance() <= 0.3f && b->remainingDistance() <= 0.3f;
  }
  EXPECT_TRUE(both);
  // Walking straight through each other would bring them to 0; their bodies never overlap.
  EXPECT_GE(closest, a->radius + b->radius);
}

TEST_F(NavMeshAgentTest, WarpMovesOntoTheMeshAndDropsThePath) {
  floor(20.f);
  engine::NavMeshAgent* a = agent("Lost", {500.f, 0.f, 0.f});
  ASSERT_FALSE(a->isOnNavMesh());
  // A warp to a place without mesh fails and leaves the agent where it was.
  EXPECT_FALSE(a->warp({600.f, 0.f, 0.f}));
  EXPECT_EQ(a->transform().position(), Vec3(500.f, 0.f, 0.f));

  // The target is half a metre above the floor; the agent lands on the surface, and from then on
  // destinations are accepted.
  ASSERT_TRUE(a->warp({4.f, 0.5f, -3.f}));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().x, 4.f, 1e-3f);
  EXPECT_NEAR(a->transform().position().y, 0.f, 0.15f);
  ASSERT_TRUE(a->setDestination({-4.f, 0.f, -3.f}));
  frames(10);
  ASSERT_TRUE(a->hasPath());
  ASSERT_TRUE(a->warp({0.f, 0.f, 5.f}));
  // A successful warp discards the route, since it was planned from the old place. The agent is on
  // the mesh, so the distance reads 0, not infinity.
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.f);
}

TEST_F(NavMeshAgentTest, MovedByHandItWalksOnFromWhereItWasPut) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {-10.f, 0.f, 0.f});
  const Vec3 goal{10.f, 0.f, 0.f};
  ASSERT_TRUE(a->setDestination(goal));
  seconds(1.0);
  a->transform().setPosition({0.f, 0.f, 12.f});  // a script teleports the NPC
  frames(1);
  // The agent has to adopt the new position instead of snapping back to its old one; the 0.2 m
  // allow for a frame of walking.
  EXPECT_LT(flatDistance(a->transform().position(), {0.f, 0.f, 12.f}), 0.2f);
  a->stoppingDistance = 0.5f;
  // No new setDestination is made: the earlier goal must survive the move.
  ASSERT_TRUE(walk(a, 20.0));
  EXPECT_LE(flatDistance(a->transform().position(), goal), 0.5f + 1e-3f);
}

TEST_F(NavMeshAgentTest, ResetPathBrakesToAStandstill) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {-10.f, 0.f, 0.f});
  ASSERT_TRUE(a->setDestination({10.f, 0.f, 0.f}));
  seconds(1.0);
  a->resetPath();
  // The path is gone at once, before any frame, while the body still needs time to slow down.
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  seconds(1.0);
  Vec3 held = a->transform().position();
  seconds(1.0);
  EXPECT_LT(flatDistance(a->transform().position(), held), 1e-3f);
  // The goal was at x = 10, so stopping short of 5 shows that it did not simply walk on and
  // arrive.
  EXPECT_LT(held.x, 5.f);
}

TEST_F(NavMeshAgentTest, TurnsToFaceWhereItWalks) {
  floor();
  engine::NavMeshAgent* a = agent("Walker", {0.f, 0.f, 0.f});
  // The turn from yaw 0 to 270 is 90 degrees the short way, an eighth of a second at this rate, so
  // one second is ample.
  a->angularSpeed = 720.f;
  ASSERT_TRUE(a->setDestination({-12.f, 0.f, 0.f}));  // due -x: yaw 270
  seconds(1.0);
  EXPECT_NEAR(a->transform().eulerAngles().y, 270.f, 2.f);
  EXPECT_GT(glm::dot(a->transform().forward(), Vec3(-1.f, 0.f, 0.f)), 0.99f);

  engine::NavMeshAgent* b = agent("Strafer", {0.f, 0.f, 6.f});
  // Movement and facing are separate: this agent walks towards +x while its yaw stays at 0.
  b->updateRotation = false;
  ASSERT_TRUE(b->setDestination({12.f, 0.f, 6.f}));
  seconds(1.0);
  EXPECT_GT(b->transform().position().x, 1.f);
  EXPECT_NEAR(b->transform().eulerAngles().y, 0.f, 1e-3f);
}

}  // namespace
}  // namespace krv::test
