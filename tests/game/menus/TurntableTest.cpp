// The shops' turning stand: a steady turn about the object's own up axis, in real time.
#include <gtest/gtest.h>

#include "game/menus/Turntable.h"
#include "tests/support/EngineFixture.h"

namespace {

class TurntableTest : public krv::test::EngineFixture {};

TEST_F(TurntableTest, TurnsAboutItsUpAxisInRealTimeEvenWhilePaused) {
  engine::GameObject* stand = eng().createObject("Stand");
  stand->transform().setLocalEulerAngles({20, 0, 0});  // tilted towards the camera
  auto* t = stand->addComponent<game::Turntable>();
  t->degreesPerSecond = 90.f;
  eng().setTimeScale(0.0);
  seconds(1.0);
  // A quarter turn about its own (tilted) up axis: its up stays put, its forward is now its old right.
  const engine::Vec3 up = stand->transform().rotation() * engine::Vec3(0, 1, 0);
  const engine::Vec3 forward = stand->transform().rotation() * engine::Vec3(0, 0, 1);
  EXPECT_TRUE(engine::math::approximately(up, engine::math::euler(20, 0, 0) * engine::Vec3(0, 1, 0), 1e-3f));
  EXPECT_TRUE(engine::math::approximately(forward, engine::math::euler(20, 0, 0) * engine::Vec3(1, 0, 0), 2e-2f));
}

}  // namespace
