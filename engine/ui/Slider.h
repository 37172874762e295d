#pragma once
// A value between minValue and maxValue, shown by stretching a fill rectangle and placing
// a handle along the slider's rectangle.
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component {
  KRV_COMPONENT(Slider)
 public:
  Ref<RectTransform> fillRect;    ///< anchored to cover the filled part (or its Image filled, when it fills)
  Ref<RectTransform> handleRect;  ///< anchored at the value
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;  ///< values are rounded to integers
  bool interactable = true;

  /// Always within minValue..maxValue (rounded when wholeNumbers), whatever was stored.
  float value() const;
  void setValue(float v);
  /// 0..1 between minValue and maxValue; 0 when they are equal.
  float normalizedValue() const;
  void setNormalizedValue(float n);

 protected:
  void awake() override;
  void onEnable() override;

 private:
  float clampValue(float v) const;
  void updateVisuals();

  float value_ = 0.f;  // in minValue..maxValue units
};

}  // namespace engine::ui
