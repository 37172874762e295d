#pragma once
// What a ray or sphere cast hit. The pointers stay valid until the end of the frame
// (destruction is deferred to then).
#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Transform;

struct RaycastHit {
  Vec3 point{0.f};    ///< world, metres; for a sphere cast, the contact point on the collider
  Vec3 normal{0.f};   ///< world, unit, facing back towards the caster
  float distance = 0;  ///< metres travelled from the origin (a sphere cast: by the sphere's centre)
  Collider* collider = nullptr;

  GameObject& gameObject() const;
  Transform& transform() const;
};

}  // namespace engine
