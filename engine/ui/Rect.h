#pragma once
// An axis-aligned rectangle of the UI: lower-left corner and size, in the units of the
// frame it is expressed in (canvas units unless said otherwise).
#include <algorithm>

#include "engine/math/Math.h"

namespace engine::ui {

struct Rect {
  float x = 0;       ///< left edge
  float y = 0;       ///< bottom edge (y up)
  float width = 0;   ///< may be negative when sizeDelta shrinks past the anchors' span
  float height = 0;

  Vec2 min() const { return {std::min(x, x + width), std::min(y, y + height)}; }
  Vec2 max() const { return {std::max(x, x + width), std::max(y, y + height)}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Edges included; a rectangle with no area contains nothing.
  bool contains(Vec2 p) const {
    if (width == 0 || height == 0) return false;
    Vec2 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
  }
};

}  // namespace engine::ui
