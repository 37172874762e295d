/*
 * Checks the order of phases within a frame and the arithmetic of the engine's clocks. Three
 * systems and the Orderly component each append a word to a shared trace, and the test compares
 * that list after each of two frames.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/Probe.h"
#include "tests/support/EngineFixture.h"

using krv::test::trace;
using Strings = std::vector<std::string>;

namespace {

class InputSys : public engine::System {
 public:
  void run(engine::Engine&, engine::Phase) override { trace().push_back("input"); }
};
class PhysicsSys : public engine::System {
 public:
  void run(engine::Engine&, engine::Phase) override { trace().push_back("physics"); }
};
class LateSys : public engine::System {
 public:
  void run(engine::Engine&, engine::Phase) override { trace().push_back("systems"); }
};

// Schedules a call and a routine in its Start, so one frame shows every phase.
class Orderly : public engine::Component {
  KRV_COMPONENT(Orderly)
 public:
  void Called() { trace().push_back("invoke"); }

 protected:
  void start() override {
    trace().push_back("start");
    // A delay of 0 still waits for the invoke phase, after update, in the same frame.
    invoke("Called", 0);
    startRoutine(Body());
  }
  void update() override { trace().push_back("update"); }
  void lateUpdate() override { trace().push_back("lateUpdate"); }

 private:
  engine::Routine Body() {
    // Puts the rest off to the second frame.
    co_await engine::wait::nextFrame();
    trace().push_back("routine");
  }
};

}  // namespace

KRV_REGISTER(Orderly, engine::Component)
void Orderly::reflect(engine::TypeBuilder<Orderly>& t) { t.op("Called", &Orderly::Called); }

class Frame : public krv::test::EngineFixture {
 protected:
  // The trace outlives a single test, so leftovers are dropped first.
  void SetUp() override { trace().clear(); }
};

TEST_F(Frame, PhasesRunInTheDocumentedOrder) {
  InputSys in;
  PhysicsSys ph;
  LateSys late;
  // Added in the reverse of their running order, so the trace shows the phase deciding, not
  // registration.
  eng().addSystem(late, engine::Phase::Systems, 0);
  eng().addSystem(ph, engine::Phase::Physics, 0);
  eng().addSystem(in, engine::Phase::Input, 0);
  eng().createObject("o")->addComponent<Orderly>();
  frames(1);
  EXPECT_EQ(trace(), (Strings{"input", "start", "physics", "update", "invoke", "systems", "lateUpdate"}));
  trace().clear();
  frames(1);
  // start and its call happen once; the routine now resumes between update and systems.
  EXPECT_EQ(trace(), (Strings{"input", "physics", "update", "routine", "systems", "lateUpdate"}));
  // The systems are locals, so they are taken out before they go out of scope.
  eng().removeSystem(in);
  eng().removeSystem(ph);
  eng().removeSystem(late);
}

TEST_F(Frame, ClocksFollowTheTimeScale) {
  frames(30);
  eng().setTimeScale(0.5);
  frames(60);
  const auto& c = eng().time();
  EXPECT_NEAR(c.real, 1.5, 1e-9);
  // 30 frames of 1/60 s give 0.5, and 60 at half speed give another 0.5.
  EXPECT_NEAR(c.now, 0.5 + 0.5, 1e-9);
  EXPECT_NEAR(c.deltaTime, 0.5 / 60, 1e-12);
  EXPECT_NEAR(c.unscaledDeltaTime, 1.0 / 60, 1e-12);
  EXPECT_NEAR(c.smoothDeltaTime, 0.5 / 60, 1e-6);
  EXPECT_EQ(c.frame, 90u);
  eng().setTimeScale(0);
  frames(10);
  // At scale 0 only real time advances.
  EXPECT_NEAR(eng().time().now, 1.0, 1e-9);
  EXPECT_NEAR(eng().time().real, 1.5 + 10.0 / 60, 1e-9);
}
