// A hit the player takes shakes the main camera's view for a moment, harder for a harder hit.
#include <gtest/gtest.h>

#include "engine/render/Effects.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

class HitShakeTest : public krv::test::EngineFixture {};

TEST_F(HitShakeTest, AHitShakesTheViewForAMomentHarderForAHarderHit) {
  krv::test::PlayerRig rig = krv::test::buildPlayerRig(eng());
  frames(1);
  engine::Effects& fx = eng().service<engine::Effects>();
  auto strongest = [&](float amount) {
    rig.player->ApplyDamage(amount, nullptr);
    float most = 0.f;
    for (int i = 0; i < 12; ++i) {
      frames(1);
      most = std::max(most, engine::math::angle(fx.shakeRotation(), engine::math::identity()));
    }
    seconds(0.5);  // settled again
    return most;
  };
  const float light = strongest(0.02f * rig.player->maxHitPoints);
  const float heavy = strongest(0.25f * rig.player->maxHitPoints);
  EXPECT_GT(light, 0.05f);
  EXPECT_GT(heavy, 2.f * light);
  EXPECT_EQ(fx.shakeRotation(), engine::math::identity());
}

}  // namespace
