/*
 * Checks how a capsule's written radius, height and axis turn into its size in the world, and that
 * a character mover sweeps this same capsule. The first test goes through a table of scales and
 * odd values; the second walks a mover into a wall and then casts a ray at it, so that both must
 * agree on one radius.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/ShapeDesc.h"
#include "tests/engine/physics/PhysicsFixture.h"

using engine::ScaledCapsule;
using engine::ShapeDesc;
using engine::Vec3;

namespace {

TEST(ScaledCapsule, RadiusFollowsTheWiderCrossAxisAndNeverFallsBelowTheSmallestShape) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), tiny = engine::kMinShapeSize;
  // The radius takes the larger scale across the axis and the height the scale along it. For
  // "upright, stretched" the radius is 0.5 * 2 = 1 and half the height 2 * 3 / 2 = 3, which leaves
  // 3 - 1 = 2 for the half segment.
  const struct Case {
    const char* what;
    float radius, height;
    int direction;
    Vec3 scale;
    int axis;
    float wantRadius, wantHalf;
  } cases[] = {
      {"unscaled", 0.5f, 2.f, 1, {1, 1, 1}, 1, 0.5f, 0.5f},
      {"upright, stretched", 0.5f, 2.f, 1, {2, 3, 1}, 1, 1.f, 2.f},
      {"along x", 0.5f, 2.f, 0, {3, 1, 2}, 0, 1.f, 2.f},
      {"along z", 0.25f, 4.f, 2, {1, 2, 0.5f}, 2, 0.5f, 0.5f},
      {"unknown axis is y", 0.5f, 2.f, 7, {1, 1, 1}, 1, 0.5f, 0.5f},
      {"caps meet: a sphere", 0.5f, 0.6f, 1, {1, 1, 1}, 1, 0.5f, 0.f},
      {"negative sizes and scale by magnitude", -0.5f, -2.f, 1, {-1, -1, -1}, 1, 0.5f, 0.5f},
      {"zero radius keeps a body", 0.f, 2.f, 1, {1, 1, 1}, 1, tiny, 1.f - tiny},
      {"no scale at all", 0.5f, 2.f, 1, {0, 0, 0}, 1, tiny, 0.f},
      {"a scale that is not a number counts as 0", 0.5f, 2.f, 1, {nan, 1, 0.5f}, 1, 0.25f, 0.75f},
      {"a radius that is not a number", nan, 2.f, 1, {1, 1, 1}, 1, tiny, 1.f - tiny},
  };
  for (const Case& c : cases) {
    ShapeDesc s{ShapeDesc::Kind::Capsule, Vec3(0.f), Vec3(c.radius, c.height, 0.f), c.direction};
    const ScaledCapsule got = engine::scaledCapsule(s, c.scale);
    EXPECT_EQ(got.axis, c.axis) << c.what;
    EXPECT_FLOAT_EQ(got.radius, c.wantRadius) << c.what;
    EXPECT_NEAR(got.halfSegment, c.wantHalf, 1e-6f) << c.what;
  }
}

class MoverShape : public krv::test::PhysicsFixture {};

// The mover sweeps the capsule its own body has in the world: a radius written negative is the
// same capsule as the positive one, for the walls it stops at and for the rays that hit it.
TEST_F(MoverShape, SweepsTheSameCapsuleThatRaysHit) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  box("Wall", {3.5f, 1, 0}, {1, 2, 40});  // face at x = 3
  auto* m = object("Walker", {0, 0, 0})->addComponent<engine::CharacterMover>();
  m->center = {0, 1, 0};
  m->radius = -0.4f;
  // Sixty moves of 0.1 m would reach x = 6, so the wall is what ends the walk.
  for (int i = 0; i < 60; ++i) {
    frames(1);
    m->move(Vec3(0.1f, -0.05f, 0));
  }
  const float x = m->transform().position().x;
  EXPECT_LE(x, 3.f - 0.4f + 1e-3f);
  EXPECT_GE(x, 3.f - 0.4f - m->skinWidth - 0.02f);
  frames(1);
  // The ray starts 2 m to the left at mid height and heads for the wall, so it meets the mover's
  // near side first, at x - 0.4.
  auto hit = world().rayCast(Vec3(x - 2.f, 1.f, 0.f), Vec3(1, 0, 0), 10.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), &m->gameObject());
  EXPECT_NEAR(hit->point.x, x - 0.4f, 1e-3f);
}

}  // namespace
