#pragma once
// The physics queries as game code calls them, on the world of the run it names.
// See PhysicsWorld.h for what a query hits and in which order.
#include <optional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Physics {
 public:
  static PhysicsWorld& world(Engine& engine);

  static std::optional<RaycastHit> rayCast(Engine& engine, const Vec3& origin, const Vec3& direction,
                                           float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                           QueryTriggers triggers = QueryTriggers::Ignore);
  /// Every hit, in the order the query finds them (not sorted by distance).
  static std::vector<RaycastHit> rayCastAll(Engine& engine, const Vec3& origin, const Vec3& direction,
                                            float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  /// The same into a kept list, without allocating once it has room.
  static size_t rayCastAll(Engine& engine, std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                           float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                           QueryTriggers triggers = QueryTriggers::Ignore);
  static std::optional<RaycastHit> sphereCast(Engine& engine, const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Ignore);
  static std::vector<Collider*> overlapSphere(Engine& engine, const Vec3& center, float radius,
                                              uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  /// Switches off (or back on) collisions, trigger entries and mover blocking between two colliders.
  static void ignoreCollision(Engine& engine, const Collider& a, const Collider& b, bool ignore = true);
};

}  // namespace engine
