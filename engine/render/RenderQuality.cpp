/*
 * Looks up what a quality level costs the renderer in a fixed table; an index outside it is
 * clamped, so -1 gives the first row and 9 the last.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/device/Device.h"

namespace engine {

RenderQuality RenderQuality::forLevel(int level) {
  // Very Low, Low, Medium, High, Very High, Ultra.
  static const RenderQuality kLevels[6] = {
      {false, 0, 0.f, 40},      {false, 0, 0.f, 80},      {true, 1024, 40.f, 120},
      {true, 1024, 60.f, 200}, {true, 2048, 80.f, 300}, {true, 2048, 100.f, 400},
  };
  return kLevels[std::clamp(level, 0, 5)];
}

RenderQuality RenderQuality::current(Engine& engine) { return forLevel(engine.device().qualityLevel()); }

}  // namespace engine
