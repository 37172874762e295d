#pragma once
// Which UI element a tap at a screen point lands on.
#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace engine::ui {

class Button;
class Image;

struct UiHit {
  GameObject* object = nullptr;  ///< the topmost target under the point
  Image* image = nullptr;        ///< its raycast-target Image, if it has one
  Button* button = nullptr;      ///< the Button on it or on its nearest ancestor: what the tap clicks
  explicit operator bool() const { return object != nullptr; }
};

/// The topmost element under a point that takes taps: an object active in the hierarchy with
/// a RectTransform and either an enabled raycast-target Image or an enabled Button. Within a
/// canvas later siblings (and children) draw on top; canvases with a higher sortingOrder are
/// above lower ones; screen-space canvases are above world-space ones, which are seen through
/// their worldCamera (else the main camera): the highest sort order, then the nearest.
/// `screenPointNormalised` runs 0..1 from the screen's lower-left corner (y up); the canvases
/// are laid out for a screen of `screenSizePixels`. Changes nothing (the run's screen size
/// included) and, once warm, allocates nothing: it looks only at the listed tap targets.
UiHit hitTest(Engine& engine, Vec2 screenPointNormalised, Vec2 screenSizePixels);

}  // namespace engine::ui
