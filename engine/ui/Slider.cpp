/*
 * Turns a finger's place into a value between two limits and shows that value through the anchors
 * of a fill and a handle. dragBegan() and dragMoved() pass the point to follow(), which measures
 * it along the slide area and goes through setNormalizedValue() to setValue(), where it is
 * clamped, stored and drawn. The bindings run from the drag path only, so setting a value from
 * code does not trigger them. finger_ names the finger that owns the drag, or is -1 when the
 * slider is free.
 */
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
      .field("onValueChanged", &Slider::onValueChanged)
      .field("onRelease", &Slider::onRelease)
      .field("value", &Slider::value_);
}

float Slider::clampValue(float v) const {
  // The limits may be given in reverse, and std::clamp needs the lower one first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through std::clamp unchanged, because every comparison with it is false.
  if (std::isnan(v)) v = lo;
  // Rounding comes before the clamp so that it cannot carry the value past a limit.
  if (wholeNumbers) v = std::round(v);
  return std::clamp(v, lo, hi);
}

// Clamped again on reading, since the public limits may have changed after the value was stored.
float Slider::value() const { return clampValue(value_); }

void Slider::setValue(float v) {
  value_ = clampValue(v);
  updateVisuals();
}

float Slider::normalizedValue() const {
  // Equal limits leave no span to divide by.
  if (math::approximately(minValue, maxValue)) return 0.f;
  return math::clamp01(math::inverseLerp(minValue, maxValue, value()));
}

// Reversed limits work too: with minValue 10 and maxValue 0, n = 0.25 gives 7.5.
void Slider::setNormalizedValue(float n) { setValue(math::lerpUnclamped(minValue, maxValue, math::clamp01(n))); }

void Slider::awake() { setValue(value_); }

void Slider::onEnable() { updateVisuals(); }

// Without this, a drag cut short by disabling could leave finger_ set, and dragBegan() would then
// refuse new fingers.
void Slider::onDisable() { finger_ = -1; }

bool Slider::dragBegan(int finger, Vec2 n, Vec2 screen) {
  if (!interactable || finger_ >= 0) return false;  // one finger moves it
  finger_ = finger;
  follow(n, screen);
  return true;
}

void Slider::dragMoved(int finger, Vec2 n, Vec2 screen) {
  if (finger == finger_) follow(n, screen);
}

void Slider::dragEnded(int finger, Vec2, Vec2, bool) {
  if (finger != finger_) return;
  finger_ = -1;
  // A cancelled drag keeps where it got to: the value shown is the value held.
  runBindings(engine(), onRelease, "slider " + gameObject().path());
}

void Slider::follow(Vec2 n, Vec2 screen) {
  RectTransform* area = handleRect ? handleRect->parentRect() : nullptr;
  if (!area && fillRect) area = fillRect->parentRect();
  if (!area) area = getComponent<RectTransform>();
  Vec2 canvasPoint;
  if (!area || !screenToCanvas(*area, n, screen, canvasPoint)) return;
  // toCanvas() leads out of the area's pivot frame, so its inverse brings the canvas point into
  // the frame that rect() uses.
  const Vec4 local = glm::inverse(area->toCanvas(screen)) * Vec4(canvasPoint, 0.f, 1.f);
  const Rect r = area->rect(screen);
  const int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  const float length = axis == 0 ? r.width : r.height;
  // Written as a negated test so that a NaN length is rejected along with zero.
  if (!(std::fabs(length) > 0.f) || !std::isfinite(local.x) || !std::isfinite(local.y)) return;
  // With r.x = -50 and a width of 200, local.x = 0 gives 0.25, or 0.75 when the direction is
  // reversed.
  float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / length;
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.f - t;
  // Compared after clamping and rounding, so a move within the same whole number runs no bindings.
  const float before = value();
  setNormalizedValue(t);
  if (value() != before) runBindings(engine(), onValueChanged, "slider " + gameObject().path());
}

void Slider::updateVisuals() {
  const int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    Vec2 lo{0.f, 0.f}, hi{1.f, 1.f};
    Image* image = fill->getComponent<Image>();
    if (image && image->fillMethod != FillMethod::None) {
      // A filling Image does the cutting itself, so the anchors keep covering the whole parent.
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
    // Both anchors meet at one point along the axis and span the parent across it; n = 0.25
    // reversed puts them at 0.75.
    lo[axis] = hi[axis] = reverse ? 1.f - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

}  // namespace engine::ui
