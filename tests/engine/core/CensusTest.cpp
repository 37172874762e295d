/*
 * Checks that the engine's census rises with what a test creates and returns to its earlier
 * figures once the parent object is destroyed, comparing differences so that whatever exists
 * beforehand does not matter.
 */
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace {

class Ticker : public engine::Component {
  KRV_COMPONENT(Ticker)
 public:
  void Tick() {}
  // Has no end of its own, so the routine count can fall only through its owner's removal.
  engine::Routine Forever() {
    for (;;) co_await engine::wait::seconds(1);
  }
};

}  // namespace

KRV_REGISTER(Ticker, engine::Component)
void Ticker::reflect(engine::TypeBuilder<Ticker>& t) { t.op("Tick", &Ticker::Tick); }

namespace {

using Census = krv::test::EngineFixture;

TEST_F(Census, CountsObjectsComponentsRoutinesAndCallsAndFallsBackWhenTheyGo) {
  const engine::Engine::Census before = eng().census();
  engine::GameObject* a = eng().createObject("A");
  auto* ticker = a->addComponent<Ticker>();
  eng().createObject("B", &a->transform());
  ticker->startRoutine(ticker->Forever());
  // Due in 5 s, so the call is still pending after one frame.
  ticker->invoke("Tick", 5);
  frames(1);
  const engine::Engine::Census during = eng().census();
  EXPECT_EQ(during.objects, before.objects + 2);
  EXPECT_EQ(during.components, before.components + 3);  // two transforms and the ticker
  EXPECT_EQ(during.routines, before.routines + 1);
  EXPECT_EQ(during.scheduledCalls, before.scheduledCalls + 1);

  // B is a's child and must go too.
  eng().destroy(a);
  frames(1);
  const engine::Engine::Census after = eng().census();
  EXPECT_EQ(after.objects, before.objects);
  EXPECT_EQ(after.components, before.components);
  EXPECT_EQ(after.routines, before.routines);
  EXPECT_EQ(after.scheduledCalls, before.scheduledCalls);
}

}  // namespace
