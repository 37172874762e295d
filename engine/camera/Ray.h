#pragma once
#include "engine/math/Math.h"

namespace engine {

struct Ray {
  Vec3 origin{0.f};     ///< world, metres
  Vec3 direction{0.f, 0.f, 1.f};  ///< world, unit
  Vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
