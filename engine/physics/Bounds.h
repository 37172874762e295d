#pragma once
// An axis-aligned box in world space (metres).
#include "engine/math/Math.h"

namespace engine {

struct Bounds {
  Vec3 center{0.f};   ///< metres, world
  Vec3 extents{0.f};  ///< half the size on each axis, metres

  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.f; }
  bool contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  bool intersects(const Bounds& o) const {
    Vec3 d = glm::abs(center - o.center), e = extents + o.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
};

}  // namespace engine
