#pragma once
// A directional light: it shines along its object's forward (+z) over the whole scene.
// Enabled lights on active objects are listed in Shared::enabled for the renderer.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace engine {

class Light : public Component {
  KRV_COMPONENT(Light)
 public:
  /// Kept per engine run (Engine::sharedValues).
  struct Shared {
    std::vector<Light*> enabled;  ///< in the order they became active
  };
  KRV_SHARED(Light)

 public:

  Vec4 color{1.f, 0.96f, 0.88f, 1.f};  ///< RGB 0..1 (alpha unused)
  float intensity = 1.f;               ///< multiplies color; 0 is off

  /// World direction the light travels in (unit length).
  Vec3 direction() const;
  /// color × intensity, with nonsense (NaN, negative) read as no light.
  Vec3 radiance() const;

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
