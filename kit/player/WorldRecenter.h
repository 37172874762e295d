#pragma once
// The floating origin of a large world, on the player object: whatever shifts the whole world
// back towards the origin writes `recenterTime`, and the player camera then jumps with the
// player for a moment instead of smoothing across the shift. This game's cities are small and
// nothing shifts them, so no scene carries one today; the camera works with or without it.
#include "engine/core/Component.h"

namespace kit {

class WorldRecenter : public engine::Component {
  KRV_COMPONENT(WorldRecenter)
 public:
  float recenterTime = -1e6f;  ///< game time of the last shift, seconds
};

}  // namespace kit
