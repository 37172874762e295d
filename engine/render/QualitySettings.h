#pragma once
// The engine's graphics quality levels, 0 (Very Low) to 5 (Ultra): what each one asks of the
// renderer. The device holds the level in force (Device::qualityLevel); the window's renderers
// read it every frame, so a change applies from the next frame on, all of it at once.
// docs/GRAPHICS.md lists the levels and why they are as they are.
#include "engine/render/RenderSettings.h"

namespace engine {

class Engine;

struct QualityLevel {
  const char* name;
  float drawDistance;  ///< metres from the camera; nothing wholly beyond it is drawn
  bool closeFog;       ///< the fog is pulled in to be whole at the draw distance, so things fade out instead of popping
  bool shadows;        ///< the sun casts shadows
  int textureDetail;   ///< mip levels skipped when the 3D view samples textures: 0 full, 1 half, 2 quarter
  float renderScale;   ///< share of the window's width and height the 3D view is drawn at, 0.5..1 (the UI always full)
  int shadowMapSize = 0;       ///< texels a side of the sun's shadow map (with shadows)
  float shadowDistance = 0.f;  ///< metres from the camera that cast and receive shadows
  int effectsPerSecond = 0;    ///< most shot impacts a second that throw particles (engine::Effects)
};

class QualitySettings {
 public:
  static constexpr int kLevelCount = 6;

  /// Level `index`, the nearest one for an index outside 0..5.
  static const QualityLevel& level(int index);
  /// The level the engine's device is set to.
  static const QualityLevel& current(Engine& engine);
  /// The scene's look as the renderer draws it under `quality`: with closeFog, fog that ends
  /// after the draw distance (or a scene without fog) ends there instead, in the scene's fog
  /// colour, starting at most at 60% of the draw distance.
  static RenderSettings::Values look(const RenderSettings::Values& scene, const QualityLevel& quality);
};

}  // namespace engine
