/*
 * Rotation, vector and scalar helpers on top of GLM, taking and returning degrees and converting
 * to radians only around GLM and trigonometric calls. The functions hold no state of their own;
 * the smoothDamp family keeps its spring speed in the caller's velocity argument. Degenerate
 * directions give identity or zero, and callers here compare against the exact zero that
 * normalized returns. The angle helpers stand on one another: deltaAngle wraps through repeat, and
 * wrapAngle180, lerpAngle and smoothDampAngle take the short way round through deltaAngle.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

Quat angleAxis(float degrees, const Vec3& axis) {
  Vec3 n = normalized(axis);
  if (n == Vec3(0.f)) return identity();
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quat euler(const Vec3& d) {
  // GLM's rotations about +x turn +z towards -y and about +y turn +z towards +x,
  // which is exactly "positive pitch looks down, positive yaw turns right".
  Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  // The rightmost factor acts first. eulerAngles takes apart this same product, so the two must
  // change together.
  return qy * qx * qz;
}

// fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here. Results within 1e-4 of
// a full turn snap to 0, so a tiny negative rounding error does not read back as 359.9999.
static float wrap360(float a) {
  float r = std::fmod(a, 360.f);
  if (r < 0.f) r += 360.f;
  if (r >= 360.f - 1e-4f) r = 0.f;
  return r;
}

Vec3 eulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // R = Ry * Rx * Rz; its element (1,2) (row y, column z) is -sin(pitch).
  float x = q.x, y = q.y, z = q.z, w = q.w;
  float sinPitch = -2.f * (y * z - w * x);
  Vec3 e;
  // The threshold also keeps asin within its domain. Pitches within about a quarter of a degree of
  // vertical are read as exactly 90 or -90.
  if (std::fabs(sinPitch) >= 0.99999f) {
    // Gimbal lock: fold roll into yaw.
    e.x = std::copysign(90.f, sinPitch);
    // With roll fixed at 0, the matrix's first column holds the cosine and the negated sine of
    // yaw, which stay usable when the terms of the other branch vanish.
    e.y = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * kRad2Deg;
    e.z = 0.f;
  } else {
    e.x = std::asin(sinPitch) * kRad2Deg;
    e.y = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * kRad2Deg;
    e.z = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * kRad2Deg;
  }
  return {wrap360(e.x), wrap360(e.y), wrap360(e.z)};
}

Quat lookRotation(const Vec3& fwd, const Vec3& upHint) {
  Vec3 f = normalized(fwd);
  if (f == Vec3(0.f)) return identity();
  // The operand order matters: up cross forward gives +x for the default axes, which keeps the
  // basis a proper rotation. A zero up hint ends in the fallback below.
  Vec3 r = glm::cross(upHint, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along the up hint: any right vector will do.
    r = glm::cross(std::fabs(f.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), f);
    // Crossing again swaps to the other perpendicular: for f = (0,1,0) the first cross gives +z
    // and this one gives +x as right.
    r = glm::cross(f, r);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = normalized(from), b = normalized(to);
  if (a == Vec3(0.f) || b == Vec3(0.f)) return identity();
  float d = glm::dot(a, b);
  if (d > 0.999999f) return identity();
  // For opposite directions 1 + d and the cross product both vanish, so a half turn about some
  // axis perpendicular to a is used; the y axis steps in when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), a);
    return glm::angleAxis(3.14159265f, glm::normalize(axis));
  }
  Vec3 c = glm::cross(a, b);
  // (1 + cos, sin * axis) normalises to the half-angle quaternion without trigonometry. From +x to
  // +y: d = 0, c = (0,0,1), giving 0.707 in w and z, a 90 degree turn about z.
  return glm::normalize(Quat(1.f + d, c.x, c.y, c.z));
}

float angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped; the min keeps
  // rounding from pushing acos out of range.
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * kRad2Deg;
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float ang = angle(from, to);
  if (ang <= 0.f) return to;
  // A fraction of the remaining angle: 90 degrees apart with a limit of 30 gives t = 1/3.
  return glm::slerp(from, to, std::min(1.f, maxDegrees / ang));
}

float magnitude(const Vec3& v) { return glm::length(v); }
float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

Vec3 normalized(const Vec3& v) {
  float l = glm::length(v);
  return l > 1e-5f ? v / l : Vec3(0.f);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& normal) {
  float sq = glm::dot(normal, normal);
  if (sq < 1e-12f) return v;
  // Dividing by the squared length lets the normal have any length: v = (1,3,0) with normal
  // (0,2,0) gives (1,0,0).
  return v - normal * glm::dot(v, normal) / sq;
}

float angle(const Vec3& a, const Vec3& b) {
  float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (den < 1e-15f) return 0.f;
  return std::acos(clamp(glm::dot(a, b) / den, -1.f, 1.f)) * kRad2Deg;
}

float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  float unsignedAngle = angle(a, b);
  // Forward to right about up has its cross product along +y, so it yields +90. A cross product
  // perpendicular to the axis counts as positive.
  float s = glm::dot(axis, glm::cross(a, b));
  return s < 0.f ? -unsignedAngle : unsignedAngle;
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float clamp01(float v) { return clamp(v, 0.f, 1.f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v) { return a == b ? 0.f : clamp01((v - a) / (b - a)); }

float repeat(float t, float length) {
  if (length <= 0.f) return 0.f;
  // floor rounds downwards, so negative t wraps too: repeat(-30, 360) is 330. The clamp catches
  // rounding at the ends.
  return clamp(t - std::floor(t / length) * length, 0.f, length);
}

float pingPong(float t, float length) {
  t = repeat(t, length * 2.f);
  return length - std::fabs(t - length);
}

float deltaAngle(float current, float target) {
  // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
  float d = repeat(target - current, 360.f);
  if (d > 180.f) d -= 360.f;
  return d;
}

float wrapAngle180(float degrees) { return deltaAngle(0.f, degrees); }

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDelta is negative, where the first test fails and the division
  // below would be by zero.
  if (len <= maxDelta || len == 0.f) return target;
  return current + d / len * maxDelta;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  // Critically damped spring (Game Programming Gems 4, 1.10), with a speed limit.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * deltaTime;
  // A rational approximation of exp(-x), the decay of the spring over this step.
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees is what limits its speed; the target is then moved to
  // match the shortened distance.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot the target.
  if ((originalTarget - current > 0.f) == (out > originalTarget)) {
    out = originalTarget;
    velocity = deltaTime > 0.f ? (out - originalTarget) / deltaTime : 0.f;
  }
  return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  float len = glm::length(change);
  // The length is limited, not each axis, so the direction of travel is kept.
  if (len > maxChange) change = change / len * maxChange;
  Vec3 tgt = current - change;
  Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  Vec3 out = tgt + (change + temp) * e;
  // A positive dot product means the result lies beyond the target as seen from the start.
  if (glm::dot(originalTarget - current, out - originalTarget) > 0.f) {
    out = originalTarget;
    velocity = deltaTime > 0.f ? (out - originalTarget) / deltaTime : Vec3(0.f);
  }
  return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Moves the target to its nearest equivalent, so 350 towards 10 aims at 370. The result is
  // therefore not wrapped.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

bool approximately(float a, float b, float eps) { return std::fabs(a - b) <= eps; }
bool approximately(const Vec3& a, const Vec3& b, float eps) { return glm::length(a - b) <= eps; }

int roundToInt(double v) { return static_cast<int>(std::lround(v)); }

int32_t saturatingAdd(int32_t a, int32_t b) {
  // Widened before adding, because signed 32-bit overflow is undefined.
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace engine::math
