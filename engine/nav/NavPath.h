#pragma once
// A path over the navigation mesh as the corners of the straight route.
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class NavPathStatus {
  Complete,  ///< reaches the end point
  Partial,   ///< the end cannot be reached: the path ends at the closest reachable point
  Invalid,   ///< no path: the start or the end is not near the mesh
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vec3> corners;  ///< world, metres: the start, every turn, then the end

  /// Metres along the corners.
  float length() const {
    float l = 0;
    for (size_t i = 1; i < corners.size(); ++i) l += glm::length(corners[i] - corners[i - 1]);
    return l;
  }
};

}  // namespace engine
