#pragma once
// The ray of a shot, a melee strike or a look from inside a character: the nearest surface that
// is not part of the one casting it (its object and everything under it). Every hit is walked,
// rather than leaving out what the caster's body is paired with, because NPCs and the player
// have their collisions switched off (they pass through each other) and must still be struck.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/RaycastHit.h"

namespace kit {

class ShotRay {
 public:
  /// Room callers keep in their hit lists from the start, so a crowded line allocates nothing.
  static constexpr size_t kKeptHits = 32;
  /// `hits` is the caller's kept list (no allocation once it has room); `owner` may be null.
  static std::optional<engine::RaycastHit> nearest(engine::Engine& engine, std::vector<engine::RaycastHit>& hits,
                                                   const engine::Vec3& origin, const engine::Vec3& direction,
                                                   float maxDistance, uint32_t mask, const engine::Transform* owner);
};

}  // namespace kit
