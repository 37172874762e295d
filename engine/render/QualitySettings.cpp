#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {

// Cheaper from the top down: the far edge first (with fog to hide it), then shadows, texture
// detail and the pixels of the 3D view.
constexpr QualityLevel kLevels[QualitySettings::kLevelCount] = {
    {"Very Low", 150.f, true, false, 2, 0.5f},
    {"Low", 250.f, true, false, 1, 0.7f},
    {"Medium", 350.f, true, true, 0, 0.85f},
    {"High", 500.f, false, true, 0, 1.f},
    {"Very High", 700.f, false, true, 0, 1.f},
    {"Ultra", 1000.f, false, true, 0, 1.f},
};

constexpr float kFogStartShare = 0.6f;  // of the draw distance, where pulled-in fog begins at the latest

}  // namespace

const QualityLevel& QualitySettings::level(int index) { return kLevels[std::clamp(index, 0, kLevelCount - 1)]; }

const QualityLevel& QualitySettings::current(Engine& engine) { return level(engine.device().qualityLevel()); }

RenderSettings::Values QualitySettings::look(const RenderSettings::Values& scene, const QualityLevel& quality) {
  RenderSettings::Values v = scene;
  if (!quality.closeFog) return v;
  const float end = quality.drawDistance, start = kFogStartShare * quality.drawDistance;
  if (!v.fog) {
    v.fog = true;
    v.fogStart = start;
    v.fogEnd = end;
  } else if (v.fogEnd > end) {
    v.fogEnd = end;
    v.fogStart = std::min(v.fogStart, start);
  }
  return v;
}

}  // namespace engine
