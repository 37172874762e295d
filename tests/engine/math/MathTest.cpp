/*
 * Pins down the conventions and edge cases of the math helpers: Euler axes and order, look
 * rotations, spring damping, clamping and saturating arithmetic. Expected values are written by
 * hand or come from a closed formula, so a changed sign or rotation order shows up as a wrong
 * number. Vectors are compared through one shared helper with a tolerance per component.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Math.h"

using engine::Quat;
using engine::Vec3;
namespace m = engine::math;

static void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Euler, AxesFollowTheLeftHandedYUpConvention) {
  const float s30 = std::sin(30 * m::kDeg2Rad), c30 = std::cos(30 * m::kDeg2Rad);
  struct Case {
    Vec3 euler, input, expected;
  } cases[] = {
      {{0, 90, 0}, m::forward(), {1, 0, 0}},      // positive yaw turns right
      {{30, 0, 0}, m::forward(), {0, -s30, c30}},  // positive pitch looks down
      {{0, 0, 90}, m::right(), {0, 1, 0}},         // positive roll lifts the right side
      {{0, -90, 0}, m::forward(), {-1, 0, 0}},
  };
  for (auto& c : cases) expectVec(m::euler(c.euler) * c.input, c.expected);
}

TEST(Euler, RollThenPitchThenYaw) {
  // The rightmost factor acts on a vector first, so this product rolls, then pitches, then yaws.
  Quat composed = m::angleAxis(45, m::up()) * m::angleAxis(30, m::right()) * m::angleAxis(10, m::forward());
  Quat e = m::euler(30, 45, 10);
  // A quaternion and its negation describe the same rotation, so a dot product of -1 is as good a
  // match as 1.
  EXPECT_NEAR(std::fabs(glm::dot(composed, e)), 1.f, 1e-5f);
}

TEST(Euler, ReadBackLiesIn0To360AndRoundTrips) {
  struct Case {
    // Negative and over-full angles wrap on the way back: -30 reads as 330, 370 as 10.
    Vec3 in, out;
  } cases[] = {
      {{-30, -90, 0}, {330, 270, 0}}, {{10, 20, 30}, {10, 20, 30}}, {{0, 370, 0}, {0, 10, 0}},
      {{45, 180, -15}, {45, 180, 345}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (auto& c : cases) {
    Vec3 e = m::eulerAngles(m::euler(c.in));
    expectVec(e, c.out, 1e-2f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.f);
      EXPECT_LT(e[i], 360.f);
    }
  }
}

TEST(Euler, LookRotationFacesTheDirection) {
  expectVec(m::eulerAngles(m::lookRotation({1, 0, 0})), {0, 90, 0}, 1e-2f);
  expectVec(m::lookRotation({0, -1, 1}) * m::forward(), m::normalized({0, -1, 1}));
  // Looking equally down and ahead is a positive pitch of 45, matching the sign fixed in the axes
  // test.
  expectVec(m::eulerAngles(m::lookRotation({0, -1, 1})), {45, 0, 0}, 1e-2f);
}

TEST(SmoothDamp, FollowsTheCriticallyDampedSpring) {
  // x(t) = T - (T - x0)(1 + wt) e^{-wt}, w = 2 / smoothTime, starting at rest.
  const float target = 10.f, smoothTime = 1.f, dt = 1.f / 60.f;
  float x = 0.f, v = 0.f;
  for (int frame = 1; frame <= 120; ++frame) {
    x = m::smoothDamp(x, target, v, smoothTime, dt);
    // With w = 2 the formula gives x = 10 - 30e^-2, about 5.94, after one second and about 9.08
    // after two. The tolerances leave room for the stepwise approximation.
    if (frame == 60 || frame == 120) {
      float t = frame * dt, w = 2.f / smoothTime;
      float expected = target - target * (1.f + w * t) * std::exp(-w * t);
      float expectedV = target * w * w * t * std::exp(-w * t);
      EXPECT_NEAR(x, expected, 0.02f) << "t=" << t;
      EXPECT_NEAR(v, expectedV, 0.05f) << "t=" << t;
    }
  }
}

TEST(SmoothDamp, RespectsMaxSpeedAndNeverOvershoots) {
  float x = 0.f, v = 0.f;
  // Sixty steps of 1/60 s make one second, so a cap of 5 units per second allows about 5 units,
  // far short of 100.
  for (int i = 0; i < 60; ++i) x = m::smoothDamp(x, 100.f, v, 0.1f, 1.f / 60.f, 5.f);
  EXPECT_LE(x, 5.f * 1.0f + 0.2f);  // about 5 units in one second
  // Starts 0.01 below the target at speed 50 with a half-second step, where an unguarded step
  // could land beyond 10.
  float y = 9.99f, vy = 50.f;
  y = m::smoothDamp(y, 10.f, vy, 0.3f, 0.5f);
  EXPECT_LE(y, 10.f);
}

TEST(Helpers, ClampAndStepFunctions) {
  EXPECT_FLOAT_EQ(m::lerp(0, 10, 1.5f), 10.f);
  EXPECT_FLOAT_EQ(m::lerp(0, 10, -1.f), 0.f);
  EXPECT_FLOAT_EQ(m::moveTowards(0, 10, 3), 3.f);
  EXPECT_FLOAT_EQ(m::moveTowards(9, 10, 3), 10.f);
  EXPECT_FLOAT_EQ(m::repeat(370, 360), 10.f);
  EXPECT_FLOAT_EQ(m::repeat(-10, 360), 350.f);
  // The signed difference takes the short way across 0: from 350 to 10 is +20, not -340.
  EXPECT_FLOAT_EQ(m::deltaAngle(350, 10), 20.f);
  EXPECT_FLOAT_EQ(m::deltaAngle(10, 350), -20.f);
  EXPECT_FLOAT_EQ(m::angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.f);
  // A zero vector has no direction; the angle must come out as 0 instead of NaN.
  EXPECT_FLOAT_EQ(m::angle(Vec3(0), Vec3(0, 0, 1)), 0.f);
  expectVec(m::moveTowards(Vec3(0), Vec3(10, 0, 0), 4), {4, 0, 0});
  Quat a = m::euler(0, 0, 0), b = m::euler(0, 90, 0);
  EXPECT_NEAR(m::angle(a, m::slerp(a, b, 2.f)), 90.f, 1e-2f);  // t clamps
  EXPECT_NEAR(m::angle(a, m::rotateTowards(a, b, 30)), 30.f, 1e-2f);
  EXPECT_EQ(m::roundToInt(7.4), 7);
  EXPECT_EQ(m::roundToInt(123.6), 124);
}

TEST(Helpers, SaturatingAddStopsAtTheEndsOfTheIntRange) {
  // Operands of opposite sign cannot overflow, so max + min must be exactly -1, while max + max
  // stays at max.
  const int32_t max = INT32_MAX, min = INT32_MIN;
  const struct {
    int32_t a, b, sum;
  } cases[] = {{1000, 500, 1500},  {-3, 1, -2},       {max - 100, 200, max}, {max, max, max},
               {min + 1, -2, min}, {min, min, min},   {max, min, -1},        {max, -1, max - 1}};
  for (const auto& c : cases) EXPECT_EQ(m::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}
