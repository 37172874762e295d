#pragma once
// The answer of a navigation mesh ray cast or nearest-edge query.
#include "engine/math/Math.h"

namespace engine {

struct NavHit {
  bool hit = false;    ///< the ray met the mesh's edge before its end
  Vec3 position{0.f};  ///< world, metres: where it stopped (its end when nothing was hit)
  Vec3 normal{0.f};    ///< world, unit, horizontal: the edge's normal, pointing back at the ray; zero without a hit
  float distance = 0;  ///< metres from the start to `position`
};

}  // namespace engine
