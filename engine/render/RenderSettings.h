#pragma once
// The scene's look: ambient light, background colour and linear distance fog. One object of
// a scene carries it; the renderer uses the first active one (Shared::enabled order) and the
// defaults of Values when there is none.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace engine {

class Engine;

class RenderSettings : public Component {
  KRV_COMPONENT(RenderSettings)
 public:
  /// What the renderer draws with, nonsense already replaced by sound values.
  struct Values {
    Vec3 ambient{0.35f, 0.36f, 0.4f};       ///< RGB 0..1, light every surface gets
    Vec3 background{0.45f, 0.62f, 0.82f};   ///< RGB 0..1, the clear colour
    bool fog = false;
    Vec3 fogColor{0.72f, 0.8f, 0.88f};      ///< RGB 0..1
    float fogStart = 60.f;                  ///< metres from the camera where fog begins
    float fogEnd = 400.f;                   ///< metres where only fog is seen; above fogStart

    /// Share of fog at `metres` from the camera: 0 before fogStart, 1 from fogEnd on, linear between.
    float fogAmount(float metres) const;
  };

  /// Kept per engine run (Engine::sharedValues).
  struct Shared {
    std::vector<RenderSettings*> enabled;  ///< in the order they became active
  };
  KRV_SHARED(RenderSettings)

 public:

  // The defaults are Values' own, so a scene without RenderSettings looks like one with a bare one.
  Vec4 ambientColor{Values{}.ambient, 1.f};        ///< RGBA 0..1 (alpha unused)
  Vec4 backgroundColor{Values{}.background, 1.f};  ///< RGBA 0..1 (alpha unused)
  bool fog = Values{}.fog;
  Vec4 fogColor{Values{}.fogColor, 1.f};           ///< RGBA 0..1 (alpha unused)
  float fogStart = Values{}.fogStart;              ///< metres
  float fogEnd = Values{}.fogEnd;                  ///< metres

  /// This component's values, made sound: a colour channel that is not a number reads as
  /// the default's, negative as 0; fog starts at 0 m or later and ends after it starts.
  Values values() const;
  /// The values in force in `engine`: the first active RenderSettings', else the defaults.
  static Values current(Engine& engine);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
