#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {

// Cheaper from the top down: the far edge first (with fog to hide it), then shadows, texture
// detail and the pixels of the 3D view.
constexpr QualityLevel kLevels[QualitySettings::kLevelCount] = {
    {"Very Low", 150.f, true, false, 2, 0.5f, 0, 0.f, 40},
    {"Low", 250.f, true, false, 1, 0.7f, 0, 0.f, 80},
    {"Medium", 350.f, true, true, 0, 0.85f, 1024, 40.f, 120},
    {"High", 500.f, false, true, 0, 1.f, 1024, 60.f, 200},
    {"Very High", 700.f, false, true, 0, 1.f, 2048, 80.f, 300},
    {"Ultra", 1000.f, false, true, 0, 1.f, 2048, 100.f, 400},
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
