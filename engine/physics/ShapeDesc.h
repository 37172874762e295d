#pragma once
// A collider's shape in its object's local units, before world scale.
#include "engine/math/Math.h"

namespace engine {

struct ShapeDesc {
  enum class Kind : int { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 center{0.f};  ///< local, metres before scale
  Vec3 size{1.f};    ///< box: full size; sphere: x = radius; capsule: x = radius, y = height (caps included)
  int direction = 1;  ///< capsule axis 0/1/2 = x/y/z

  bool operator==(const ShapeDesc&) const = default;
};

}  // namespace engine
