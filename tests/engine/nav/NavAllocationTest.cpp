// The navigation phase allocates nothing once its agents are walking: neither our code
// nor Detour (whose allocator is counted too).
#include <gtest/gtest.h>

#include <DetourAlloc.h>

#include "tests/support/AllocationCounter.h"
#include "tests/engine/nav/NavFixture.h"

namespace krv::test {
namespace {

long gDetourAllocations = 0;
void* countedDetourAlloc(size_t size, dtAllocHint) {
  // The hint is ignored; each request counts once, whatever its size.
  ++gDetourAllocations;
  return std::malloc(size);
}

TEST(NavAllocation, TheNavigationPhaseAllocatesNothingWhileAgentsWalk) {
  // The fixture is used as a plain object here, and the empty TestBody is what makes it
  // instantiable.
  struct Scene : NavFixture {
    void TestBody() override {}
  } scene;
  scene.floor();
  scene.box("Building", {0.f, 3.f, 0.f}, {6.f, 6.f, 6.f}, 20.f);
  std::vector<engine::NavMeshAgent*> agents;
  for (int i = 0; i < 12; ++i) {
    // Starts run from x = -16 to 17 and goals mirror them, so the routes cross around the
    // building.
    float x = -16.f + 3.f * static_cast<float>(i);
    agents.push_back(scene.agent("Walker " + std::to_string(i), {x, 0.f, -15.f}));
    ASSERT_TRUE(agents.back()->setDestination({-x, 0.f, 15.f}));
  }
  engine::Navigation& nav = scene.nav();
  for (int i = 0; i < 30; ++i) nav.update(1.f / 60.f);  // paths planned, crowd settled

  // Detour's default allocator is malloc and free, so blocks taken before the swap can still be
  // released by std::free.
  dtAllocSetCustom(countedDetourAlloc, std::free);
  gDetourAllocations = 0;
  long ours = 0;
  float remaining = 0;
  {
    AllocationCounter counter;
    for (int i = 0; i < 120; ++i) {
      nav.update(1.f / 60.f);
      for (engine::NavMeshAgent* a : agents) remaining += a->remainingDistance() + glm::length(a->velocity());
    }
    // Read before the expectations run, since gtest may allocate.
    ours = counter.count();
  }
  // Null restores Detour's defaults before the scene is torn down.
  dtAllocSetCustom(nullptr, nullptr);
  EXPECT_EQ(ours, 0);
  EXPECT_EQ(gDetourAllocations, 0);
  EXPECT_GT(remaining, 0.f);
  for (engine::NavMeshAgent* a : agents) EXPECT_TRUE(a->hasPath());
}

}  // namespace
}  // namespace krv::test
