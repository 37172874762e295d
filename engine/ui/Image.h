#pragma once
// A sprite drawn in its RectTransform, tinted, optionally filled only in part (health bars,
// cool-down rings), optionally through a material with named float properties.
#include <memory>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
  KRV_COMPONENT(Image)
 public:
  /// Where filling starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  /// Radial360: 0 bottom, 1 right, 2 top, 3 left.
  enum Origin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

  std::shared_ptr<Sprite> sprite;       ///< empty: a plain rectangle in `color`
  Vec4 color{1.f, 1.f, 1.f, 1.f};       ///< RGBA, 0..1
  std::shared_ptr<Material> material;   ///< empty: the default UI material
  FillMethod fillMethod = FillMethod::None;
  int fillOrigin = 0;                   ///< see Origin
  bool fillClockwise = true;            ///< Radial360 only
  bool preserveAspect = false;
  bool raycastTarget = true;            ///< taps stop here (and reach a Button on it or above it)

  /// Share of the image shown, 0..1 (a scene value outside that range reads clamped).
  float fillAmount() const;
  void setFillAmount(float amount);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  float fillAmount_ = 1.f;  // fraction 0..1
  size_t tapSlot_ = static_cast<size_t>(-1);  // in TapTargets while active
};

}  // namespace engine::ui
