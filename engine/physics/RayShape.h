#pragma once
// A collider's shape in world size, about its own centre and axes, and the exact entry of a ray
// into it. Bullet's general convex ray test is slower and less exact for these three shapes.
//
// What counts as a hit: the ray enters the surface from outside, ahead of its start (t > 0) and
// within its length. A ray that starts inside or on the surface does not hit (an NPC's sight
// ray from inside its head skips the head); one that only grazes a sphere or capsule touches it
// at one point and counts; one running along a box's face, inside the face's plane, counts; one
// parallel to a box's slab but outside it misses.
#include "engine/math/Math.h"
#include "engine/physics/ShapeDesc.h"

namespace engine {

struct RayShape {
  static constexpr float kMinSize = kMinShapeSize;  ///< metres; smaller shapes are grown to this

  ShapeDesc::Kind kind = ShapeDesc::Kind::Sphere;
  Vec3 half{0.f};          ///< box: half extents, metres
  float radius = 0;        ///< sphere and capsule, metres
  float halfSegment = 0;   ///< capsule: centre to each cap's centre, metres (0: a sphere)
  int axis = 1;            ///< capsule: 0/1/2 = x/y/z

  /// The shape of a collider's description at a world (lossy) scale: sizes and scales taken
  /// as magnitudes (non-finite ones as 0), every size at least kMinSize, a capsule sized by
  /// scaledCapsule() and made a sphere when it is too short for a straight part.
  static RayShape of(const ShapeDesc& desc, const Vec3& scale);

  /// Distance `t` along the ray `origin + direction * t` (in the shape's own frame, `direction`
  /// a unit vector) at which it enters the shape, and the outward unit normal there (same frame).
  /// False when the ray misses, the entry lies behind the start or beyond `maxDistance`, or
  /// the ray starts inside or on the surface.
  bool rayEntry(const Vec3& origin, const Vec3& direction, float maxDistance, float& t, Vec3& normal) const;
};

}  // namespace engine
