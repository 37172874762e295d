#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// Under non-uniform scale the sphere takes the largest axis scale.
class SphereCollider : public Collider {
  KRV_COMPONENT(SphereCollider)
 public:
  Vec3 center{0.f};    ///< local, metres
  float radius = 0.5f;  ///< metres

  ShapeDesc shapeDesc() const override { return {ShapeDesc::Kind::Sphere, center, Vec3(radius, 0.f, 0.f), 1}; }
};

}  // namespace engine
