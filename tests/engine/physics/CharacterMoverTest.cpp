/*
 * Drives a capsule-shaped character mover through small scenes and checks where it ends up, what
 * it reports touching and how fast it says it went. The fixture lays the ground, and a helper runs
 * one frame before each move. Expected positions come from geometry: the capsule stops one radius
 * from a face, with a gap of up to skinWidth. Tests that build new obstacles per case switch them
 * off afterwards, because the cases share one world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

using engine::CharacterMover;
using engine::Vec3;

namespace {

class Mover : public krv::test::PhysicsFixture {
 protected:
  void SetUp() override { box("Ground", {0, -0.5f, 0}, {100, 1, 100}); }

  /// A 2 m tall, 0.5 m radius walker standing with its feet at `feet`.
  CharacterMover* walker(Vec3 feet) {
    auto* m = object("Player", feet)->addComponent<CharacterMover>();
    // Half the 2 m height lifts the capsule so that the object's position marks its feet; the
    // height checks in the tests rely on this.
    m->center = {0, 1, 0};
    return m;
  }
  /// Frames of walking at `velocity` (metres per second) with a little gravity.
  void walk(CharacterMover* m, Vec3 velocity, int n, double dt = kStep) {
    for (int i = 0; i < n; ++i) {
      frames(1, dt);
      // The downward 0.05 m is per move and not scaled by dt, so the mover is pressed to the
      // ground equally on long and short frames.
      m->move(velocity * static_cast<float>(dt) + Vec3(0, -0.05f, 0));
    }
  }
  Vec3 feet(CharacterMover* m) { return m->transform().position(); }
};

}  // namespace

TEST_F(Mover, SlidesAlongAWallKeepingTheTangentialPart) {
  box("Wall", {2.5f, 1, 0}, {1, 2, 40});  // face at x = 2
  auto* m = walker({0, 0, 0});
  walk(m, {3, 0, 3}, 60);  // 3 m into the wall's direction and 3 m along it
  Vec3 p = feet(m);
  EXPECT_LE(p.x, 2.f - m->radius + 1e-3f);
  EXPECT_GE(p.x, 2.f - m->radius - m->skinWidth - 0.02f);
  EXPECT_NEAR(p.z, 3.f, 0.05f);
  EXPECT_NEAR(p.y, 0.f, m->skinWidth + 0.01f);
  EXPECT_TRUE(m->collisionFlags() & CharacterMover::Sides);
}

TEST_F(Mover, NeverPassesAThinWall) {
  struct Case {
    float speed;   // metres per second
    double dt;     // seconds per frame
    int frames;
  };
  // One frame's motion is about 0.17, 0.67, 3.3 and 2000 m. In the last case the end position lies
  // far beyond the wall, so a check along the path is needed to stop it.
  for (Case c : {Case{10.f, 1.0 / 60.0, 120}, Case{10.f, 1.0 / 15.0, 30}, Case{200.f, 1.0 / 60.0, 10},
                 Case{2000.f, 1.0, 1}}) {
    auto* wall = box("Thin", {0, 1, 3.05f}, {10, 2, 0.1f});  // face at z = 3
    auto* m = walker({0, 0, 0});
    walk(m, {0, 0, c.speed}, c.frames, c.dt);
    EXPECT_LT(feet(m).z, 3.f - m->radius + 1e-3f) << c.speed << " m/s at " << c.dt;
    EXPECT_GT(feet(m).z, 3.f - m->radius - m->skinWidth - 0.02f) << c.speed;
    m->gameObject().setActive(false);
    wall->gameObject().setActive(false);
  }
}

TEST_F(Mover, StepsUpToStepOffsetButNotHigher) {
  struct Case {
    float step;        // metres
    float stepOffset;  // metres
    bool climbs;
  };
  // A step exactly as high as stepOffset still counts as climbable. The 0.45 m step is lower than
  // the 0.5 m radius, so its edge meets the round bottom of the capsule, which must not ride up
  // over it.
  for (Case c : {Case{0.3f, 0.3f, true}, Case{0.2f, 0.3f, true}, Case{0.3f, 0.5f, true}, Case{1.f, 0.3f, false},
                 Case{0.45f, 0.3f, false}}) {
    auto* step = box("Step", {0, c.step * 0.5f, 3}, {10, c.step, 2});  // from z = 2 to 4
    auto* m = walker({0, 0, 0});
    m->stepOffset = c.stepOffset;
    walk(m, {0, 0, 3}, 60);
    Vec3 p = feet(m);
    if (c.climbs) {
      EXPECT_NEAR(p.z, 3.f, 0.05f) << c.step;
      EXPECT_NEAR(p.y, c.step, m->skinWidth + 0.01f) << c.step;
      EXPECT_TRUE(m->isGrounded()) << c.step;
    } else {
      EXPECT_LT(p.z, 2.f - m->radius + 1e-3f) << c.step;
      EXPECT_NEAR(p.y, 0.f, m->skinWidth + 0.01f) << c.step;
    }
    m->gameObject().setActive(false);
    step->gameObject().setActive(false);
  }
}

TEST_F(Mover, GroundedOnlyWhileTouchingGroundBelow) {
  auto* m = walker({0, 3, 0});
  // The cases run in order on one mover: 3 m down to 2 m, onto the ground, standing, up by 0.5 m,
  // down again. Reordering them changes what each should report.
  struct Case {
    Vec3 motion;
    bool grounded;
    const char* what;
  };
  // From 3 m up: a fall that does not reach the ground, one that does, standing, a jump.
  for (Case c : {Case{{0, -1, 0}, false, "falling"}, Case{{0, -5, 0}, true, "landed"},
                 Case{{0, -0.05f, 0}, true, "standing"}, Case{{0, 0.5f, 0}, false, "jumping"},
                 Case{{0.1f, -1, 0}, true, "walking down"}}) {
    frames(1);
    int flags = m->move(c.motion);
    EXPECT_EQ(m->isGrounded(), c.grounded) << c.what;
    EXPECT_EQ((flags & CharacterMover::Below) != 0, c.grounded) << c.what;
  }
  EXPECT_NEAR(feet(m).y, 0.f, m->skinWidth + 0.01f);
}

TEST_F(Mover, HitsTheCeilingAbove) {
  box("Ceiling", {0, 3.5f, 0}, {10, 1, 10});  // underside at 3
  auto* m = walker({0, 0, 0});
  frames(1);
  int flags = m->move({0, 2, 0});
  EXPECT_TRUE(flags & CharacterMover::Above);
  EXPECT_LE(feet(m).y + 2.f, 3.f + 1e-3f);
}

TEST_F(Mover, IgnoredPairsAndTriggersDoNotBlock) {
  auto* wall = box("Wall", {0, 1, 3}, {10, 2, 0.5f});
  auto* zone = box("Zone", {0, 1, 6}, {10, 2, 0.5f});
  zone->isTrigger = true;
  auto* m = walker({0, 0, 0});
  engine::Physics::ignoreCollision(eng(), *m, *wall);
  // Ten metres in one second carry it past the wall at 3 and the zone at 6, so reaching z = 10
  // shows that neither stopped it.
  walk(m, {0, 0, 10}, 60);
  EXPECT_NEAR(feet(m).z, 10.f, 0.05f);
  EXPECT_FALSE(m->collisionFlags() & CharacterMover::Sides);
}

TEST_F(Mover, LayersThatDoNotCollideDoNotBlock) {
  box("Glass", {0, 1, 3}, {10, 2, 0.5f}, 9);
  auto* m = walker({0, 0, 0});
  m->gameObject().setLayer(8);
  world().layers().setCollide(8, 9, false);
  walk(m, {0, 0, 10}, 60);
  EXPECT_NEAR(feet(m).z, 10.f, 0.05f);
}

TEST_F(Mover, VelocityIsWhatTheLastMoveAchieved) {
  box("Wall", {0, 1, 1.5f}, {10, 2, 1});  // face at z = 1
  auto* m = walker({0, 0, 0});
  frames(1);
  m->move({0.1f, 0, 0});
  EXPECT_NEAR(m->velocity().x, 0.1f * 60.f, 0.01f);
  EXPECT_NEAR(m->velocity().z, 0.f, 1e-3f);
  // Blocked: the wall leaves only the way to it.
  frames(1);
  Vec3 before = feet(m);
  m->move({0, 0, 2});
  // The wall leaves about 0.5 m of the 2 m asked for, so the speed is near 30 m/s and not 120: it
  // must come from the distance covered.
  EXPECT_NEAR(m->velocity().z, (feet(m).z - before.z) * 60.f, 0.01f);
  EXPECT_LT(m->velocity().z, 2.f * 60.f * 0.5f);
}

TEST_F(Mover, PushedOutWhenSomethingMovedIntoIt) {
  auto* m = walker({0, 0, 0});
  frames(1);
  auto* crate = box("Crate", {0.9f, 1, 0}, {1, 1, 1});  // its face at x = 0.4 is 0.1 m inside the capsule
  frames(1);
  // The motion has no x part, so the shift in x from 0 to about -0.1 comes from resolving the
  // overlap alone.
  m->move({0, 0, 0.01f});
  EXPECT_LE(feet(m).x, 0.4f - m->radius + 2e-3f);
  EXPECT_GT(feet(m).x, 0.4f - m->radius - 0.05f);  // out, not thrown away
  auto touching = world().overlapSphere(feet(m) + Vec3(0, 1, 0), m->radius - 0.01f);
  EXPECT_EQ(std::find(touching.begin(), touching.end(), crate), touching.end());
}

TEST_F(Mover, NonsenseMotionLeavesItInPlace) {
  auto* m = walker({0, 0, 0});
  frames(1);
  m->move({std::nanf(""), 0, INFINITY});
  Vec3 p = feet(m);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, 0.f, 1e-4f);
  EXPECT_NEAR(p.z, 0.f, 1e-4f);
}

TEST_F(Mover, OthersRaysHitTheMoversCapsuleWhereItMovedTo) {
  auto* m = walker({0, 0, 0});
  frames(1);
  m->move({0, 0, 4});
  // No frame runs between the move and the ray, so move() itself has to bring the collider along.
  auto hit = world().rayCast({0, 1, 10}, {0, 0, -1}, 20.f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, m);
  EXPECT_NEAR(hit->point.z, feet(m).z + m->radius, 1e-3f);
}

TEST_F(Mover, WalksUpSlopesUpToSlopeLimit) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (Case c : {Case{20.f, true}, Case{40.f, true}, Case{50.f, false}, Case{65.f, false}}) {
    // A long slab tilted so that its top rises along +z from y = 0 at z = 2.
    const float t = std::tan(c.degrees * engine::math::kDeg2Rad);
    // The surface at the slab's centre is (12 - 2) * t high, and half the 0.5 m thickness measured
    // straight down is 0.25 / cos. At 20 degrees the centre lies at about 3.64 - 0.27 = 3.37.
    auto* ramp = box("Ramp", {0, 10.f * t - 0.25f / std::cos(c.degrees * engine::math::kDeg2Rad), 12}, {10, 0.5f, 80});
    ramp->transform().setEulerAngles({-c.degrees, 0, 0});
    auto* m = walker({0, 0, 0});
    m->slopeLimit = 45.f;
    walk(m, {0, 0, 3}, 90);
    Vec3 p = feet(m);
    if (c.climbs) {
      EXPECT_GT(p.z, 4.f) << c.degrees;
      // A round bottom on a slope rests its contact downhill of its lowest point.
      const float cosine = std::cos(c.degrees * engine::math::kDeg2Rad);
      // The bottom sphere's centre is radius plus skin from the surface along the normal, which is
      // that sum over cosine straight up; the feet are one radius lower. At 40 degrees this gives
      // about 0.15 m above the slope, before skin.
      EXPECT_NEAR(p.y, (p.z - 2.f) * t + (m->radius + m->skinWidth) / cosine - m->radius, 0.05f) << c.degrees;
    } else {
      EXPECT_LT(p.z, 2.2f) << c.degrees;
      EXPECT_LT(p.y, 0.4f) << c.degrees;
    }
    m->gameObject().setActive(false);
    ramp->gameObject().setActive(false);
  }
}
