#pragma once
#include <cstdint>

namespace engine {

/// The clocks of one engine run. All values in seconds.
struct Clock {
  double timeScale = 1.0;          ///< multiplies the unscaled frame duration; 0 pauses game time
  double unscaledDeltaTime = 0.0;  ///< real duration of this frame
  double deltaTime = 0.0;          ///< game duration of this frame (scaled)
  double smoothDeltaTime = 0.0;    ///< running average of deltaTime
  double now = 0.0;                ///< game time: advances by deltaTime
  double real = 0.0;               ///< real time: advances by unscaledDeltaTime
  double sceneLoadedAt = 0.0;      ///< game time when the current scene was loaded
  uint64_t frame = 0;              ///< frames stepped so far

  double timeSinceSceneLoad() const { return now - sceneLoadedAt; }
};

/// Time comparisons tolerate the rounding of summed frame durations (60 × 1/60 ≥ 1).
inline constexpr double kTimeEpsilon = 1e-7;

}  // namespace engine
