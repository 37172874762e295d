/*
 * Registers the sphere collider with its base type and exposes its centre and radius as named
 * fields.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

KRV_REGISTER(SphereCollider, Collider)

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

}  // namespace engine
