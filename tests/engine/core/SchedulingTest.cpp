/*
 * Drives coroutine routines and delayed calls by name through a whole engine, stepped in frames of
 * 1/60 second. The fixture clears the shared trace, puts one Waiter on a live object and runs a
 * frame, so a test body begins at game time 1/60. Tests start routines or schedule Ping on that
 * Waiter, step the engine, then compare the trace, where both the order of entries and the game
 * time stamped on them matter.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/Probe.h"
#include "tests/support/EngineFixture.h"

using krv::test::trace;
using Strings = std::vector<std::string>;

namespace {

class Waiter : public engine::Component {
  KRV_COMPONENT(Waiter)
 public:
  void Ping() { trace().push_back("ping@" + stamp()); }
  // Game time to two decimals: a one-second wait begun at 1/60 ends at 61/60 = 1.0167, stamped
  // 1.02.
  std::string stamp() const {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", engine().now());
    return b;
  }
  engine::Routine GameWait(double s, std::string tag) {
    co_await engine::wait::seconds(s);
    trace().push_back(tag + "@" + stamp());
  }
  engine::Routine RealWait(double s, std::string tag) {
    co_await engine::wait::realSeconds(s);
    trace().push_back(tag + "@real");
  }
  engine::Routine Outer() {
    trace().push_back("outer.begin");
    // startRoutine runs Inner to its first wait before co_await suspends Outer, so inner.begin is
    // traced within the call that started Outer.
    co_await startRoutine(Inner());
    trace().push_back("outer.end@" + stamp());
  }
  engine::Routine Inner() {
    trace().push_back("inner.begin");
    co_await engine::wait::seconds(1);
    trace().push_back("inner.end@" + stamp());
  }
  engine::Routine Forever(std::string tag) {
    for (;;) {
      co_await engine::wait::seconds(1);
      trace().push_back(tag);
    }
  }
  engine::Routine SelfStopping() {
    trace().push_back("self.begin");
    // The stop comes from inside the running body, which cannot be cut off mid-statement: it goes
    // on to its next co_await and is not resumed from there.
    stopAllRoutines();
    trace().push_back("self.continues-to-next-wait");
    co_await engine::wait::nextFrame();
    trace().push_back("self.never");
  }
  bool flag = false;
  engine::Routine UntilFlag() {
    co_await engine::wait::until([this] { return flag; });
    trace().push_back("flag@" + stamp());
  }
};

}  // namespace

// Registering the operation is what lets invoke find Ping by its string name.
KRV_REGISTER(Waiter, engine::Component)
void Waiter::reflect(engine::TypeBuilder<Waiter>& t) { t.op("Ping", &Waiter::Ping); }

class Scheduling : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    trace().clear();
    w = eng().createObject("w")->addComponent<Waiter>();
    frames(1);  // now = 1/60
  }
  Waiter* w = nullptr;
};

TEST_F(Scheduling, RoutineRunsAtOnceToItsFirstWait) {
  w->startRoutine(w->Outer());
  EXPECT_EQ(trace(), (Strings{"outer.begin", "inner.begin"}));
}

TEST_F(Scheduling, RoutineWaitingForARoutineResumesWhenItEnds) {
  w->startRoutine(w->Outer());
  seconds(1.5);
  EXPECT_EQ(trace(), (Strings{"outer.begin", "inner.begin", "inner.end@1.02", "outer.end@1.02"}));
}

TEST_F(Scheduling, TimeScaleZeroHoldsGameWaitsAndInvokesButNotRealWaits) {
  w->startRoutine(w->GameWait(1, "game"));
  w->startRoutine(w->RealWait(1, "real"));
  w->invoke("Ping", 1);
  eng().setTimeScale(0);
  seconds(3);
  // Game time stood still for these three seconds, so both game waits still have their full second
  // to go. Afterwards they fall due in the same frame, and the scheduled call is traced before the
  // routine although it was requested later.
  EXPECT_EQ(trace(), (Strings{"real@real"}));
  EXPECT_TRUE(w->isInvoking("Ping"));
  eng().setTimeScale(1);
  seconds(1.1);
  EXPECT_EQ(trace(), (Strings{"real@real", "ping@1.02", "game@1.02"}));
  EXPECT_FALSE(w->isInvoking("Ping"));
}

TEST_F(Scheduling, OneSecondWaitEndsAfterSixtyFramesOfOneSixtieth) {
  w->startRoutine(w->GameWait(1, "g"));
  // The wait is due at 61/60; 59 frames after the setup frame bring the clock only to 60/60.
  frames(59);
  EXPECT_TRUE(trace().empty());
  frames(1);
  EXPECT_EQ(trace(), (Strings{"g@1.02"}));
}

TEST_F(Scheduling, StopByNameLeavesOtherRoutines) {
  w->startRoutine(w->Forever("a"), "A");
  w->startRoutine(w->Forever("b"), "B");
  seconds(1.01);
  w->stopRoutines("A");
  seconds(1.01);
  EXPECT_EQ(trace(), (Strings{"a", "b", "b"}));
}

TEST_F(Scheduling, DeactivationStopsRoutinesButNotScheduledCalls) {
  w->startRoutine(w->Forever("tick"));
  w->invoke("Ping", 2);
  w->gameObject().setActive(false);
  seconds(2.5);
  w->gameObject().setActive(true);
  seconds(1.5);
  // The call fires at 2.02 while the object is still inactive. No tick follows in the 1.5 seconds
  // after reactivation, so a stopped routine does not start again by itself.
  EXPECT_EQ(trace(), (Strings{"ping@2.02"}));
}

TEST_F(Scheduling, ARoutineThatStopsItselfEndsAtItsNextWait) {
  w->startRoutine(w->SelfStopping());
  frames(3);
  EXPECT_EQ(trace(), (Strings{"self.begin", "self.continues-to-next-wait"}));
}

TEST_F(Scheduling, ConditionWaitResumesInTheFirstFrameItHolds) {
  w->startRoutine(w->UntilFlag());
  frames(5);
  EXPECT_TRUE(trace().empty());
  w->flag = true;
  frames(1);
  // Setup, five frames and this one make seven: 7/60 = 0.1167, stamped 0.12.
  EXPECT_EQ(trace(), (Strings{"flag@0.12"}));
}

TEST_F(Scheduling, CancelInvokeByNameAndAll) {
  w->invoke("Ping", 1);
  w->invoke("Ping", 2);
  w->cancelInvoke("Ping");
  EXPECT_FALSE(w->isInvoking("Ping"));
  w->invoke("Ping", 1);
  w->cancelInvoke();
  seconds(3);
  EXPECT_TRUE(trace().empty());
}

TEST_F(Scheduling, ScheduledCallsRunInDueOrderAndDieWithTheirComponent) {
  w->invoke("Ping", 2);
  w->invoke("Ping", 1);
  seconds(2.5);
  EXPECT_EQ(trace(), (Strings{"ping@1.02", "ping@2.02"}));
  trace().clear();
  w->invoke("Ping", 1);
  eng().destroy(w);
  seconds(2);
  EXPECT_TRUE(trace().empty());
}

TEST_F(Scheduling, UnknownOperationIsLoggedNotScheduled) {
  w->invoke("NoSuchThing", 1);
  EXPECT_FALSE(w->isInvoking("NoSuchThing"));
  EXPECT_EQ(eng().log().lines().back(), "error: Waiter has no operation NoSuchThing to schedule");
}

TEST_F(Scheduling, StoppedRoutineFramesAreFreed) {
  // Locals of a routine stopped mid-wait are destroyed (ASan reports a leak otherwise).
  struct Tracker {
    int* alive;
    explicit Tracker(int* a) : alive(a) { ++*alive; }
    ~Tracker() { --*alive; }
  };
  int alive = 0;
  // Parameters are copied into the coroutine's frame but lambda captures are not, so both pointers
  // are passed as arguments. The tracker lives in that frame too, and its destructor shows when
  // the frame is freed.
  auto body = [](Waiter* self, int* a) -> engine::Routine {
    Tracker t(a);
    co_await engine::wait::seconds(100);
    (void)self;
  };
  w->startRoutine(body(w, &alive));
  w->startRoutine(body(w, &alive));
  EXPECT_EQ(alive, 2);
  w->stopAllRoutines();
  EXPECT_EQ(alive, 0);
  w->startRoutine(body(w, &alive));
  eng().destroy(&w->gameObject());
  // Destruction waits for the end of the frame, so the count is checked only after one has run.
  frames(1);
  EXPECT_EQ(alive, 0);
}
