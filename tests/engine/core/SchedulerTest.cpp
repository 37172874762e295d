// The scheduler on its own: a clock stepped by hand, components that belong to no object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "tests/support/AllocationCounter.h"

using Strings = std::vector<std::string>;

namespace {

class Owner : public engine::Component {
  KRV_COMPONENT(Owner)
 public:
  explicit Owner(std::string n = "o") : label(std::move(n)) {}
  std::string label;
  Strings* trace = nullptr;

  engine::Routine Ticks(std::string tag) {
    for (;;) {
      co_await engine::wait::nextFrame();
      trace->push_back(tag);
    }
  }
  engine::Routine Once(std::string tag) {
    co_await engine::wait::nextFrame();
    trace->push_back(tag);
  }
  /// Waits for `inner`, then says so and runs `after`.
  engine::Routine Awaits(engine::RoutineHandle inner, std::function<void()> after) {
    co_await inner;
    trace->push_back(label + ".resumed");
    if (after) after();
    co_await engine::wait::nextFrame();
  }
  engine::Routine Throws() {
    co_await engine::wait::nextFrame();
    throw std::runtime_error("out of ammunition");
  }
};

}  // namespace

KRV_REGISTER(Owner, engine::Component)
void Owner::reflect(engine::TypeBuilder<Owner>&) {}

class SchedulerTest : public ::testing::Test {
 protected:
  engine::Clock clock;
  engine::Log log;
  engine::Scheduler sched{clock, log};
  Strings trace;

  std::unique_ptr<Owner> owner(std::string label) {
    auto o = std::make_unique<Owner>(std::move(label));
    o->trace = &trace;
    return o;
  }
  void frame() {
    clock.frame += 1;
    clock.now += 1.0 / 60;
    clock.real += 1.0 / 60;
    sched.runInvokes();
    sched.runRoutines();
  }
  void SetUp() override { log.setEcho(false); }
};

TEST_F(SchedulerTest, StoppingOneOwnerLeavesTheOthersInTheOrderTheyStarted) {
  auto a = owner("a"), b = owner("b");
  sched.start(*a, a->Ticks("a1"));
  sched.start(*b, b->Ticks("b1"));
  sched.start(*a, a->Ticks("a2"));
  sched.start(*b, b->Ticks("b2"));
  frame();
  EXPECT_EQ(trace, (Strings{"a1", "b1", "a2", "b2"}));
  trace.clear();
  sched.stop(*a);
  frame();
  EXPECT_EQ(trace, (Strings{"b1", "b2"}));
}

TEST_F(SchedulerTest, StoppingARoutineResumesTheOneWaitingForItAtOnce) {
  // The waiting routine belongs to someone else and, when resumed, reacts by stopping and
  // starting routines of the owner being stopped: the stop still ends exactly what it found.
  auto npc = owner("npc"), brain = owner("brain");
  sched.start(*npc, npc->Ticks("walk"));
  engine::RoutineHandle look = sched.start(*npc, npc->Ticks("look"));
  sched.start(*npc, npc->Ticks("talk"));
  sched.start(*npc, npc->Ticks("chat"));
  sched.start(*brain, brain->Awaits(look, [&] {
    sched.stop(*npc, "talk");
    sched.start(*npc, npc->Once("replan"), "talk");
  }));
  sched.stop(*npc);
  EXPECT_EQ(trace, (Strings{"brain.resumed"}));
  EXPECT_FALSE(look.running());
  frame();
  EXPECT_EQ(trace, (Strings{"brain.resumed", "replan"}));
}

TEST_F(SchedulerTest, StoppingAnOwnersRoutinesAllocatesNothing) {
  auto busy = owner("busy"), idle = owner("idle");
  for (int i = 0; i < 50; ++i) sched.start(*busy, busy->Ticks("t"));
  for (int i = 0; i < 3; ++i) sched.start(*idle, idle->Ticks("i"), "idle");
  krv::test::AllocationCounter counter;
  sched.stop(*idle, "other");
  sched.stop(*idle);
  sched.stop(*busy);
  EXPECT_EQ(counter.count(), 0);
  frame();
  EXPECT_TRUE(trace.empty());
}

TEST_F(SchedulerTest, AnOwnerThatGoesTakesItsRoutinesWithIt) {
  // A routine's frame holds this, so the scheduler must not resume it once the owner is gone;
  // a handle held elsewhere reads the routine as ended.
  auto keeper = owner("keeper");
  engine::RoutineHandle h;
  {
    auto gone = owner("gone");
    h = sched.start(*gone, gone->Ticks("ghost"));
    sched.start(*keeper, keeper->Ticks("alive"));
  }
  EXPECT_FALSE(h.running());
  frame();
  EXPECT_EQ(trace, (Strings{"alive"}));
}

TEST_F(SchedulerTest, ARoutineThatThrowsEndsAndTheRunsLogSaysWhy) {
  auto a = owner("a");
  engine::RoutineHandle h = sched.start(*a, a->Throws());
  sched.start(*a, a->Ticks("on"));
  frame();
  EXPECT_FALSE(h.running());
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back(), "error: routine ended by an exception: out of ammunition");
  frame();
  EXPECT_EQ(trace, (Strings{"on", "on"}));
}
