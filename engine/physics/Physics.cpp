/*
 * Forwards static calls to the PhysicsWorld service of the engine passed in, so game code needs no
 * world of its own and no state is kept here. The mask and trigger choice travel on as a
 * QueryFilter whose self is null. With no self, no collider is left out as the caller's own and
 * ignored pairs play no part in the result.
 */
#include "engine/physics/Physics.h"

namespace engine {

PhysicsWorld& Physics::world(Engine& engine) { return engine.service<PhysicsWorld>(); }

std::optional<RaycastHit> Physics::rayCast(Engine& engine, const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t mask, QueryTriggers triggers) {
  return world(engine).rayCast(origin, direction, maxDistance, {mask, triggers, nullptr});
}

std::vector<RaycastHit> Physics::rayCastAll(Engine& engine, const Vec3& origin, const Vec3& direction,
                                            float maxDistance, uint32_t mask, QueryTriggers triggers) {
  return world(engine).rayCastAll(origin, direction, maxDistance, {mask, triggers, nullptr});
}

size_t Physics::rayCastAll(Engine& engine, std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                           float maxDistance, uint32_t mask, QueryTriggers triggers) {
  // The list is emptied first, even when the cast is refused and 0 comes back.
  return world(engine).rayCastAll(out, origin, direction, maxDistance, {mask, triggers, nullptr});
}

std::optional<RaycastHit> Physics::sphereCast(Engine& engine, const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance, uint32_t mask, QueryTriggers triggers) {
  // A collider the sphere already touches at its start is not reported.
  return world(engine).sphereCast(origin, radius, direction, maxDistance, {mask, triggers, nullptr});
}

std::vector<Collider*> Physics::overlapSphere(Engine& engine, const Vec3& center, float radius, uint32_t mask,
                                              QueryTriggers triggers) {
  return world(engine).overlapSphere(center, radius, {mask, triggers, nullptr});
}

void Physics::ignoreCollision(Engine& engine, const Collider& a, const Collider& b, bool ignore) {
  world(engine).ignoreCollision(a, b, ignore);
}

}  // namespace engine
