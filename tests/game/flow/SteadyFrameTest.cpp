// The flow components' per-frame work allocates nothing once a level runs.
#include <gtest/gtest.h>

#include "tests/game/flow/FlowFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {
void* volatile gSink = nullptr;
}  // namespace

namespace {

class SteadyFrame : public krv::test::FlowFixture {};

TEST_F(SteadyFrame, ARunningLevelAllocatesNothingPerFrame) {
  choose(2, 9);
  engine::GameObject* root = make("Scene");
  LevelObjects lo = levelScene(root);
  OutcomeObjects oo = outcomeScene(root);
  HudObjects ho = hudScene(root, {10, 10, 10, 10, 10, 10, 10, 10, 10, 300});
  live(root);
  frames(5);
  game::levelmanager::shared(eng()).Enemykill = 8;  // a wide kill text, then the same every frame
  frames(5);
  {
    krv::test::AllocationCounter check;
    int* probe = new int[16];  // the counter must see an allocation made here
    gSink = probe;
    delete[] probe;
    ASSERT_GT(check.count(), 0);
  }
  krv::test::AllocationCounter counter;
  frames(180);  // three seconds: the countdown ticks and the texts change
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(ho.clock->text, "4:57");
  EXPECT_EQ(lo.killText->text, "KILL ENEMY 9/8");
  EXPECT_GT(oo.gm->totaltime, 3.f);
}

}  // namespace
