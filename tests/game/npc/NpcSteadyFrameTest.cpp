// NPCs at their rounds allocate nothing per frame once they run: standing watch, patrolling
// (waypoints, travel, footsteps, animation, sight tests of a player behind a wall, registry
// queries).
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NpcWorld.h"

namespace {

using engine::Vec3;
using game::AI;

void* volatile gSink = nullptr;

class NpcSteadyFrame : public krv::test::NpcWorld {};

TEST_F(NpcSteadyFrame, StandingWatchAndPatrollingAllocateNothing) {
  world({0.f, 0.f, -2.f});
  wall({0.f, 1.5f, 4.f}, {60.f, 3.f, 0.4f});  // he is within their range, out of their sight
  auto step = eng().service<engine::Assets>().load<engine::AudioClip>("sounds/footsteps/step_0.ogg");
  kit::WaypointGroup* route = waypoints("Route", {{-10.f, 0.f, 10.f}, {10.f, 0.f, 10.f}, {10.f, 0.f, 20.f}});
  for (int i = 0; i < 8; ++i) {
    const bool patrols = i % 2 == 0;
    npc("Npc" + std::to_string(i), {static_cast<float>(i) * 2.f - 8.f, 0.f, 14.f}, 180.f, [&](AI& a) {
      a.factionNum = 2;
      a.walkSpeed = 2.f;
      a.walkStepTime = 0.5f;
      a.footSteps = {step};
      if (patrols) a.waypointGroup = route;
    });
  }
  seconds(10);  // every path planned once, lists grown to their size
  const uint64_t rays = AI::shared(eng()).sightRays;
  {
    krv::test::AllocationCounter check;
    int* probe = new int[4];
    gSink = probe;
    delete[] probe;
    ASSERT_GT(check.count(), 0);
  }
  krv::test::AllocationCounter counter;
  frames(300);
  EXPECT_EQ(counter.count(), 0);
  EXPECT_GT(AI::shared(eng()).sightRays, rays) << "they did look about meanwhile";
}

}  // namespace
