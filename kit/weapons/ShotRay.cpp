/*
 * Casts one ray into the physics world, ignoring triggers and everything under the owner, for the
 * weapon's shots and melee strikes.
 */
#include "kit/weapons/ShotRay.h"

#include "engine/physics/PhysicsWorld.h"

namespace kit {

std::optional<engine::RaycastHit> ShotRay::nearest(engine::Engine& engine, const engine::Vec3& origin,
                                                   const engine::Vec3& direction, float maxDistance, uint32_t mask,
                                                   const engine::Transform* owner) {
  engine::QueryFilter filter{mask, engine::QueryTriggers::Ignore, nullptr};
  // A view ray may start inside the shooter's own colliders, which could otherwise be the nearest
  // hit.
  filter.notUnder = owner;
  return engine.service<engine::PhysicsWorld>().rayCast(origin, direction, maxDistance, filter);
}

}  // namespace kit
