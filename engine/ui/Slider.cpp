#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Image.h"

namespace engine::ui {

KRV_REGISTER(Slider, engine::Component)

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("direction", &Slider::direction)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value_);
}

float Slider::clampValue(float v) const {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  if (wholeNumbers) v = std::round(v);
  return std::clamp(v, lo, hi);
}

float Slider::value() const { return clampValue(value_); }

void Slider::setValue(float v) {
  value_ = clampValue(v);
  updateVisuals();
}

float Slider::normalizedValue() const {
  if (math::approximately(minValue, maxValue)) return 0.f;
  return math::clamp01(math::inverseLerp(minValue, maxValue, value()));
}

void Slider::setNormalizedValue(float n) { setValue(math::lerpUnclamped(minValue, maxValue, math::clamp01(n))); }

void Slider::awake() { setValue(value_); }

void Slider::onEnable() { updateVisuals(); }

void Slider::updateVisuals() {
  const int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    Vec2 lo{0.f, 0.f}, hi{1.f, 1.f};
    Image* image = fill->getComponent<Image>();
    if (image && image->fillMethod != FillMethod::None) {
      image->setFillAmount(n);
    } else if (reverse) {
      lo[axis] = 1.f - n;
    } else {
      hi[axis] = n;
    }
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.get()) {
    Vec2 lo{0.f, 0.f}, hi{1.f, 1.f};
    lo[axis] = hi[axis] = reverse ? 1.f - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

}  // namespace engine::ui
