#include "engine/physics/Physics.h"

namespace engine {

PhysicsWorld& Physics::world() { return Engine::current().service<PhysicsWorld>(); }

std::optional<RaycastHit> Physics::rayCast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t mask, QueryTriggers triggers) {
  return world().rayCast(origin, direction, maxDistance, {mask, triggers, nullptr});
}

std::vector<RaycastHit> Physics::rayCastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t mask, QueryTriggers triggers) {
  return world().rayCastAll(origin, direction, maxDistance, {mask, triggers, nullptr});
}

size_t Physics::rayCastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                           float maxDistance, uint32_t mask, QueryTriggers triggers) {
  return world().rayCastAll(out, origin, direction, maxDistance, {mask, triggers, nullptr});
}

std::optional<RaycastHit> Physics::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance, uint32_t mask, QueryTriggers triggers) {
  return world().sphereCast(origin, radius, direction, maxDistance, {mask, triggers, nullptr});
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, uint32_t mask,
                                              QueryTriggers triggers) {
  return world().overlapSphere(center, radius, {mask, triggers, nullptr});
}

void Physics::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
  world().ignoreCollision(a, b, ignore);
}

}  // namespace engine
