#pragma once
// The physics queries as game code calls them, on the current engine's world.
// See PhysicsWorld.h for what a query hits and in which order.
#include <optional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Physics {
 public:
  /// The world of the engine running on this thread.
  static PhysicsWorld& world();

  static std::optional<RaycastHit> rayCast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                           QueryTriggers triggers = QueryTriggers::Ignore);
  /// Every hit, in the order the query finds them (not sorted by distance).
  static std::vector<RaycastHit> rayCastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  /// The same into a kept list, without allocating once it has room.
  static size_t rayCastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                           float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                           QueryTriggers triggers = QueryTriggers::Ignore);
  static std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                              float maxDistance = kMaxCastDistance, uint32_t mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Ignore);
  static std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Ignore);
  /// Switches off (or back on) collisions, trigger entries and mover blocking between two colliders.
  static void ignoreCollision(const Collider& a, const Collider& b, bool ignore = true);
};

}  // namespace engine
