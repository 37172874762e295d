// The short effects a weapon calls: what each impact leaves (sparks, dust, blood, a hole), that
// they live in game time, the full particle pool giving up its oldest, the ring of holes, the camera shake, and no allocation once running.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/render/Effects.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

using engine::Effects;
using engine::Surface;
using engine::Vec3;

namespace {

class EffectsTest : public krv::test::EngineFixture {
 protected:
  Effects& fx() { return eng().service<Effects>(); }
  // Tells the two kinds of particle apart by blend mode: in these tests additive ones stand for
  // sparks, covering ones for dust, chips or blood.
  size_t count(Effects::Blend blend) {
    return static_cast<size_t>(std::count_if(fx().particles().begin(), fx().particles().end(),
                                             [&](const Effects::Particle& p) { return p.blend == blend; }));
  }
};

TEST_F(EffectsTest, EachSurfaceLeavesItsOwnTraces) {
  const struct {
    Surface surface;
    bool sparks, covering, hole;
  } cases[] = {{Surface::Concrete, true, true, true}, {Surface::Metal, true, false, true},
               {Surface::Wood, false, true, true},    {Surface::Flesh, false, true, false}};
  for (const auto& c : cases) {
    // A fresh engine for each surface, so that no particle or hole of the previous case is
    // counted. The old one is reset first, because the assignment alone would build the new engine
    // while the old one still existed.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    fx().impact({0, 1, 5}, {0, 0, -1}, c.surface);
    EXPECT_EQ(count(Effects::Blend::Add) > 0, c.sparks) << static_cast<int>(c.surface);
    EXPECT_EQ(count(Effects::Blend::Cover) > 0, c.covering) << static_cast<int>(c.surface);
    EXPECT_EQ(fx().marks().size(), c.hole ? 1u : 0u) << static_cast<int>(c.surface);
    if (c.surface == Surface::Flesh) {
      // Red must be more than four times green in each blood particle, so a grey or brown tint
      // would fail.
      for (const Effects::Particle& p : fx().particles()) EXPECT_GT(p.color.x, 4.f * p.color.y) << "blood is red";
    }
  }
}

TEST_F(EffectsTest, NoHoleOnASurfaceTaggedNoHitMark) {
  engine::GameObject* glass = eng().createObject("Glass");
  glass->setTag("NoHitMark");
  engine::GameObject* wall = eng().createObject("Wall");
  // The struck object is the last argument, and its tag alone decides about the hole: the same
  // impact on the untagged wall below leaves one.
  fx().impact({0, 1, 5}, {0, 0, -1}, Surface::Concrete, glass);
  EXPECT_TRUE(fx().marks().empty());
  EXPECT_FALSE(fx().particles().empty()) << "the dust still flies";
  fx().impact({0, 1, 5}, {0, 0, -1}, Surface::Concrete, wall);
  EXPECT_EQ(fx().marks().size(), 1u);
}

TEST_F(EffectsTest, ParticlesFallAndFadeInGameTimeAndStandStillWhilePaused) {
  fx().impact({0, 1, 5}, {0, 1, 0}, Surface::Metal);
  fx().tracer({0, 1, 0}, {0, 1, 5});
  ASSERT_FALSE(fx().particles().empty());
  eng().setTimeScale(0.0);
  const Vec3 before = fx().particles()[0].position;
  // With the time scale at 0 the frames still run but no game time passes, so the position must be
  // exactly equal, not just close.
  frames(30);
  EXPECT_EQ(fx().particles()[0].position, before);
  EXPECT_EQ(fx().tracers().size(), 1u);
  eng().setTimeScale(1.0);
  frames(2);
  EXPECT_NE(fx().particles()[0].position, before);
  // Longer than any particle of this impact or the tracer lives, while the hole has no such end.
  seconds(1.5);
  EXPECT_TRUE(fx().particles().empty());
  EXPECT_TRUE(fx().tracers().empty());
  EXPECT_EQ(fx().marks().size(), 1u) << "the hole stays";
}

TEST_F(EffectsTest, HolesKeepTheNewestSixtyFour) {
  // The index serves as x, so a hole's position tells when it was made.
  for (int i = 0; i < 70; ++i) fx().impact({static_cast<float>(i), 1, 5}, {0, 0, -1}, Surface::Concrete);
  ASSERT_EQ(fx().marks().size(), Effects::kMaxMarks);
  // The smallest x is searched for rather than read from the first slot, so the check does not
  // depend on where the ring has its oldest entry. With 70 holes in 64 places the first six go,
  // and 6 is the lowest left.
  float lowest = 1e9f;
  for (const Effects::Mark& m : fx().marks()) lowest = std::min(lowest, m.position.x);
  EXPECT_EQ(lowest, 6.f);  // holes 0..5 were replaced
}

TEST_F(EffectsTest, AFullPoolKeepsTheNewestParticlesInTheOrderTheyCame) {
  // Paused, nothing ages or dies, so every flash (three particles at its x) stays until the pool
  // gives it up; frames between the bursts must not change which goes first.
  eng().setTimeScale(0.0);
  int flash = 0;
  // 450 flashes, or 1350 particles in all. The uneven bursts put frame boundaries at different
  // fill levels of the pool.
  for (int burst : {200, 200, 50}) {
    for (int i = 0; i < burst; ++i, ++flash) fx().muzzleFlash({static_cast<float>(flash), 1.5f, 0}, {0, 0, 1});
    frames(1);
  }
  ASSERT_EQ(fx().particles().size(), Effects::kMaxParticles);
  const int dropped = 3 * flash - static_cast<int>(Effects::kMaxParticles);  // the first ones emitted
  for (int k = 0; k < flash; ++k) {
    // Flash k emitted particles 3k to 3k + 2, and the first `dropped` of all particles are gone.
    // With 4 dropped, flash 0 gives clamp(-1) = 0, flash 1 gives 2 and flash 2 gives clamp(5) = 3,
    // so one flash may survive in part.
    const int kept = std::clamp(3 * (k + 1) - dropped, 0, 3);
    const auto n = std::count_if(fx().particles().begin(), fx().particles().end(),
                                 [&](const Effects::Particle& p) { return p.position.x == static_cast<float>(k); });
    ASSERT_EQ(n, kept) << "flash " << k;
  }
}

TEST_F(EffectsTest, TheShakeDiesAwayAndAWeakerOneDoesNotCutAStrongOne) {
  EXPECT_EQ(fx().shakeRotation(), engine::math::identity());
  fx().shake(2.f, 0.5f);
  float biggest = 0.f;
  for (int i = 0; i < 10; ++i) {
    frames(1);
    // The largest angle over several frames is kept, since a single frame may catch the shake near
    // zero.
    biggest = std::max(biggest, engine::math::angle(fx().shakeRotation(), engine::math::identity()));
  }
  EXPECT_GT(biggest, 0.5f);
  EXPECT_LT(biggest, 2.5f);
  // It asks for 5 seconds, so if it replaced or prolonged the running shake, the rotation would
  // not be back at identity half a second later.
  fx().shake(0.1f, 5.f);  // weaker: ignored
  seconds(0.5);
  EXPECT_EQ(fx().shakeRotation(), engine::math::identity());
}

TEST_F(EffectsTest, ASteadyStreamOfShotsAllocatesNothing) {
  eng().device().setQualityLevel(5);
  auto burst = [&] {
    fx().muzzleFlash({0, 1.5f, 0}, {0, 0, 1});
    fx().tracer({0, 1.5f, 0}, {0, 1, 20});
    fx().impact({0, 1, 20}, {0, 0, -1}, Surface::Concrete);
    frames(1);
  };
  for (int i = 0; i < 600; ++i) burst();  // fills every ring to its capacity
  // Made only after the warm-up, so that the growth of the pools is left out of the count.
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 120; ++i) burst();
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
