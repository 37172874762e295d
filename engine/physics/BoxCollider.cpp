/*
 * Registers the box collider and exposes its center and size to reflection.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

KRV_REGISTER(BoxCollider, Collider)

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

}  // namespace engine
