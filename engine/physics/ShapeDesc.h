#pragma once
// A collider's shape in its object's local units, before world scale.
#include "engine/math/Math.h"

namespace engine {

/// Metres: a shape scaled smaller than this is grown to it, so every collider keeps a body.
inline constexpr float kMinShapeSize = 1e-4f;

struct ShapeDesc {
  enum class Kind : int { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0.f};  ///< local, metres before scale
  Vec3 size{1.f};    ///< box: full size; sphere: x = radius; capsule: x = radius, y = height (caps included)
  int direction = 1;  ///< capsule axis 0/1/2 = x/y/z

  bool operator==(const ShapeDesc&) const = default;
};

/// A capsule as the world holds it under a scale: the one rule physics, the character mover
/// and navigation all use, so what a ray hits, what a mover sweeps and what the mesh leaves
/// out are the same shape.
struct ScaledCapsule {
  int axis = 1;            ///< 0/1/2 = x/y/z; a direction outside 0..2 means y
  float radius = 0;        ///< metres: the radius times the larger of the other two axes' scale, at least kMinShapeSize
  float halfSegment = 0;   ///< metres from the centre to each cap's centre; 0 when the caps meet (a sphere)
};
/// Sizes and scale are taken by magnitude; a value that is not finite counts as 0.
ScaledCapsule scaledCapsule(const ShapeDesc& capsule, const Vec3& scale);

}  // namespace engine
