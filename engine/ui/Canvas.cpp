/*
 * Works out how large a canvas is in its own units for a given screen. scaleFactor() compares the
 * screen with the reference resolution, size() divides the screen by that scale, and rect() lays
 * the size around the pivot. The forms without a parameter use the screen size shared through the
 * engine.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

KRV_REGISTER(Canvas, engine::Component)

void Canvas::reflect(TypeBuilder<Canvas>& t) {
  t.field("renderMode", &Canvas::renderMode)
      .field("worldCamera", &Canvas::worldCamera)
      .field("planeDistance", &Canvas::planeDistance)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortingOrder", &Canvas::sortingOrder)
      .shared("screenSize", &Canvas::Shared::screenSize);
}

void Canvas::onEnable() { engine().sharedValues<Shared>().enabled.add(*this, listed_); }
void Canvas::onDisable() { engine().sharedValues<Shared>().enabled.remove(*this, listed_); }

// The walk starts at the parent, so the canvas does not count itself, and a canvas at any height
// above makes it nested.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().getComponent<Canvas>()) return false;
  return true;
}

float Canvas::scaleFactor(Vec2 screen) const {
  if (renderMode == RenderMode::WorldSpace) return 1.f;
  const Vec2 ref = referenceResolution;
  // A zero, negative or non-finite size (a bad scene value, a minimised window) must not
  // spread NaN through every rectangle.
  if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0) || !std::isfinite(ref.x * ref.y * screen.x * screen.y))
    return 1.f;
  const float m = math::clamp01(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 1.f);
  // Blending in log space keeps the scale between the two ratios geometrically.
  const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
  // Ratios 2 and 0.5 with a match of 0.5 give logs 1 and -1, hence scale 1; a plain average would
  // give 1.25.
  return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::screen() const { return engine().sharedValues<Shared>().screenSize; }

float Canvas::scaleFactor() const { return scaleFactor(screen()); }

Vec2 Canvas::size() const { return size(screen()); }

Vec2 Canvas::size(Vec2 screen) const {
  if (renderMode == RenderMode::WorldSpace) {
    if (auto* rt = getComponent<RectTransform>()) return rt->sizeDelta;
    return referenceResolution;
  }
  const float s = scaleFactor(screen);
  // scaleFactor() answers 1 for such a screen, and dividing by that would pass the bad size on.
  if (!(screen.x > 0 && screen.y > 0) || !std::isfinite(screen.x * screen.y)) return referenceResolution;
  return screen / s;
}

Rect Canvas::rect() const { return rect(screen()); }

Rect Canvas::rect(Vec2 screen) const {
  const Vec2 s = size(screen);
  Vec2 p{0.5f, 0.5f};
  if (auto* rt = getComponent<RectTransform>()) p = rt->pivot;
  // The pivot is the origin: size 800 x 600 with a centred pivot gives {-400, -300, 800, 600}.
  return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

}  // namespace engine::ui
