/*
 * Turns a capsule's description and world scale into a finite axis, radius and half segment.
 */
#include "engine/physics/ShapeDesc.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float sane(float v) { return std::isfinite(v) ? std::fabs(v) : 0.f; }
}  // namespace

ScaledCapsule scaledCapsule(const ShapeDesc& s, const Vec3& scale) {
  const Vec3 sc(sane(scale.x), sane(scale.y), sane(scale.z));
  ScaledCapsule c;
  c.axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
  const float across = c.axis == 0 ? std::max(sc.y, sc.z) : c.axis == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y);
  c.radius = std::max(sane(s.size.x) * across, kMinShapeSize);
  // At scale 1, height 2 and radius 0.5 give 1 - 0.5 = 0.5; height 1 gives 0, a sphere.
  c.halfSegment = std::max(0.f, sane(s.size.y) * sc[c.axis] * 0.5f - c.radius);
  return c;
}

}  // namespace engine
