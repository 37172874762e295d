#pragma once
// The ray of a shot, a melee strike or a look from inside a character: the nearest surface that
// is not part of the one casting it (its object and everything under it). The caster's body is
// left out by where it stands in the hierarchy, not by what it is paired with, because NPCs and
// the player have their collisions switched off (they pass through each other) and must still
// be struck.
#include <cstdint>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/physics/RaycastHit.h"

namespace kit {

class ShotRay {
 public:
  /// `owner` may be null.
  static std::optional<engine::RaycastHit> nearest(engine::Engine& engine, const engine::Vec3& origin,
                                                   const engine::Vec3& direction, float maxDistance, uint32_t mask,
                                                   const engine::Transform* owner);
};

}  // namespace kit
