#include "kit/weapons/ShotRay.h"

#include "engine/physics/PhysicsWorld.h"

namespace kit {

std::optional<engine::RaycastHit> ShotRay::nearest(engine::Engine& engine, std::vector<engine::RaycastHit>& hits,
                                                   const engine::Vec3& origin, const engine::Vec3& direction,
                                                   float maxDistance, uint32_t mask, const engine::Transform* owner) {
  engine::PhysicsWorld& world = engine.service<engine::PhysicsWorld>();
  world.rayCastAll(hits, origin, direction, maxDistance, engine::QueryFilter{mask, engine::QueryTriggers::Ignore, nullptr});
  // The world lists hits in its own order, not by distance.
  const engine::RaycastHit* best = nullptr;
  for (const engine::RaycastHit& h : hits) {
    if (owner && h.transform().isChildOf(*owner)) continue;
    if (!best || h.distance < best->distance) best = &h;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace kit
