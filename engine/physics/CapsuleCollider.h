#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule along a local axis. Height includes both caps; a height below twice the
/// radius makes a sphere. The radius scales with the larger of the two other axes.
class CapsuleCollider : public Collider {
  KRV_COMPONENT(CapsuleCollider)
 public:
  Vec3 center{0.f};    ///< local, metres
  float radius = 0.5f;  ///< metres
  float height = 2.f;   ///< metres, end to end
  int direction = 1;    ///< axis: 0 = x, 1 = y, 2 = z

  ShapeDesc shapeDesc() const override {
    return {ShapeDesc::Kind::Capsule, center, Vec3(radius, height, 0.f), direction};
  }
};

}  // namespace engine
