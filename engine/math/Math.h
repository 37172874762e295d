#pragma once
// Space and angle conventions of the whole code base, on top of GLM.
// Left-handed, y up: +x right, +y up, +z forward. Angles in degrees at every
// public interface. Euler (x pitch, y yaw, z roll) applies roll, then pitch,
// then yaw; positive pitch looks down; Euler angles read back lie in 0..360.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace math {

inline constexpr float kEpsilon = 1e-5f;
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Vec3 forward() { return {0.f, 0.f, 1.f}; }
inline Vec3 up() { return {0.f, 1.f, 0.f}; }
inline Vec3 right() { return {1.f, 0.f, 0.f}; }

/// Identity rotation (GLM's constructor order is w, x, y, z).
inline Quat identity() { return Quat(1.f, 0.f, 0.f, 0.f); }

/// Rotation from Euler angles in degrees: roll (z), then pitch (x), then yaw (y).
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
/// Euler angles in degrees, each in 0..360, such that euler(eulerAngles(q)) == q.
Vec3 eulerAngles(const Quat& q);
/// Rotation by `degrees` about `axis` (need not be normalised).
Quat angleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward is `forward` and whose up lies in the plane of `forward` and `up`.
Quat lookRotation(const Vec3& forward, const Vec3& up = {0.f, 1.f, 0.f});
/// Shortest rotation taking direction `from` to direction `to`.
Quat fromToRotation(const Vec3& from, const Vec3& to);
/// Angle in degrees between two rotations (0..180).
float angle(const Quat& a, const Quat& b);
/// Spherical interpolation, t clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
/// Rotates `from` towards `to` by at most `maxDegrees`.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);

/// Angle in degrees between two vectors (0..180); 0 when either is zero.
float angle(const Vec3& a, const Vec3& b);
/// Signed angle in degrees from `a` to `b` about `axis`.
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);
float magnitude(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
/// Unit vector, or zero for a (nearly) zero vector.
Vec3 normalized(const Vec3& v);
Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);

float clamp(float v, float lo, float hi);
float clamp01(float v);
/// Lerp with t clamped to 0..1.
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);
/// Interpolates angles in degrees along the shortest way.
float lerpAngle(float a, float b, float t);
/// Moves `current` towards `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// t wrapped into 0..length.
float repeat(float t, float length);
/// t bouncing between 0 and length.
float pingPong(float t, float length);
/// Shortest difference between two angles in degrees (-180..180].
float deltaAngle(float current, float target);
/// Angle wrapped into -180..180.
float wrapAngle180(float degrees);

/// Critically damped spring towards `target`; `velocity` is kept between calls.
/// smoothTime in seconds (>= 0.0001), maxSpeed in units per second.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = 1e30f);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = 1e30f);

bool approximately(float a, float b, float eps = 1e-5f);
bool approximately(const Vec3& a, const Vec3& b, float eps = 1e-4f);

/// Rounds half away from zero to an int, as players expect of displayed numbers.
int roundToInt(double v);
/// a + b, stopping at the ends of the 32-bit range instead of wrapping (stored counters and
/// balances may hold anything).
int32_t saturatingAdd(int32_t a, int32_t b);

}  // namespace math
}  // namespace engine
