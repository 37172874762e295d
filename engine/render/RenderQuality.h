#pragma once
// What each of the device's graphics quality levels (Device::qualityLevel(), 0..5) costs the
// renderer. Level 0 and 1 draw no shadows, so the weakest phones skip the shadow pass
// entirely; from level 2 one directional shadow map covers the nearby world.
namespace engine {

class Engine;

struct RenderQuality {
  bool shadows = false;
  int shadowMapSize = 0;       ///< texels a side
  float shadowDistance = 0.f;  ///< metres from the camera that cast and receive shadows
  int effectsPerSecond = 0;    ///< most short effects (sparks, dust, blood) started a second

  /// The settings of quality level `level` (clamped to 0..5).
  static RenderQuality forLevel(int level);
  /// The settings of `engine`'s device's current level.
  static RenderQuality current(Engine& engine);
};

}  // namespace engine
