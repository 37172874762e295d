/*
 * Registers the capsule collider and exposes its center, radius, height and axis to reflection, so
 * these fields go by name.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

KRV_REGISTER(CapsuleCollider, Collider)

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  t.field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
