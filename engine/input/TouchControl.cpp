/*
 * Ties an on-screen control to the input layer: it registers while enabled, and turns screen
 * positions into its rectangle's frame for hit tests and for the derived controls. Positions go
 * from normalised screen to canvas units, then through the inverse of the rectangle's transform.
 * Derived controls get their slot numbers through a cache, as they ask for them every frame.
 */
#include "engine/input/TouchControl.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Draggable.h"
#include "engine/ui/RectTransform.h"

namespace engine {

KRV_REGISTER(TouchControl, Component)
void TouchControl::reflect(TypeBuilder<TouchControl>& t) { t.field("control", &TouchControl::control); }

ui::RectTransform* TouchControl::rectTransform() const { return getComponent<ui::RectTransform>(); }

bool TouchControl::screenToCanvas(Vec2 normalised, Vec2& canvasPoint) const {
  return ui::screenToCanvas(*this, normalised, ui::Canvas::shared(engine()).screenSize, canvasPoint);
}

bool TouchControl::screenToLocal(Vec2 normalised, Vec2& local) const {
  Vec2 canvasPoint;
  if (!screenToCanvas(normalised, canvasPoint)) return false;
  ui::RectTransform* rt = rectTransform();
  Mat4 toLocal = glm::inverse(rt->toCanvas());
  Vec4 p = toLocal * Vec4(canvasPoint.x, canvasPoint.y, 0.f, 1.f);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;  // a rectangle scaled to nothing
  local = {p.x, p.y};
  return true;
}

bool TouchControl::hit(Vec2 normalised) const {
  Vec2 local;
  return screenToLocal(normalised, local) && rectTransform()->rect().contains(local);
}

void TouchControl::onEnable() { engine().service<Input>().addControl(*this); }

void TouchControl::onDisable() {
  // The input layer may already be gone when a control is disabled, so it is looked up without
  // being required.
  if (auto* in = engine().findService<Input>()) in->removeControl(*this);
}

int TouchControl::slot(Input& input, SlotCache& cache, std::string_view suffix) {
  // Compares without building a string. With equal lengths, a matching start and end cover the
  // whole name: "Move" and " X" are 4 + 2 characters, the 6 of "Move X".
  bool same = cache.index >= 0 && cache.name.size() == control.size() + suffix.size() &&
              std::string_view(cache.name).starts_with(control) && std::string_view(cache.name).ends_with(suffix);
  if (!same) {
    cache.name = control;
    cache.name += suffix;
    cache.index = input.touchSlot(cache.name);
    if (!input.bindsTouchSource(cache.name))
      log("input: on-screen control " + gameObject().path() + " feeds touch:" + cache.name +
          ", which content/settings/input.json does not bind");
  }
  return cache.index;
}

}  // namespace engine
