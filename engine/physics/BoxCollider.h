#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  KRV_COMPONENT(BoxCollider)
 public:
  Vec3 center{0.f};  ///< local, metres
  Vec3 size{1.f};    ///< full size on each local axis, metres

  ShapeDesc shapeDesc() const override { return {ShapeDesc::Kind::Box, center, size, 1}; }
};

}  // namespace engine
