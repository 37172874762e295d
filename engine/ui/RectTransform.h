#pragma once
// A rectangle of the UI, laid out inside its parent's rectangle.
//
// The parent is the nearest ancestor with a RectTransform; objects without one in between
// pass the rectangle through. At the top sits a Canvas, whose rectangle is the reference
// resolution scaled to the screen. Anchors are fractions of the parent rectangle;
// anchoredPosition is the pivot's offset from the anchor reference point (the point between
// the anchors, chosen by the pivot); sizeDelta is the size minus the anchors' span.
// Rotation and scale come from the object's Transform; its position is not used, the layout
// places the object.
#include <array>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;

class RectTransform : public Component {
  KRV_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};      ///< fraction of the parent rectangle, 0..1
  Vec2 anchorMax{0.5f, 0.5f};      ///< fraction of the parent rectangle, 0..1
  Vec2 pivot{0.5f, 0.5f};          ///< fraction of this rectangle, 0..1
  Vec2 anchoredPosition{0.f, 0.f}; ///< UI units
  Vec2 sizeDelta{100.f, 100.f};    ///< UI units

  // Every query lays out for the run's screen (Canvas::Shared::screenSize); the overloads
  // taking `screenPixels` lay out for that screen instead and change nothing.

  /// This rectangle relative to its own pivot (the pivot is at 0,0), in canvas units.
  Rect rect() const;
  Rect rect(Vec2 screenPixels) const;
  /// This rectangle in the parent rectangle's frame, origin at the parent's lower-left corner.
  Rect rectInParent() const;
  /// Where the pivot lies relative to the parent's pivot (before this object's rotation/scale).
  Vec2 pivotInParent() const;

  /// Nearest ancestor with a RectTransform; null at the top.
  RectTransform* parentRect() const;
  /// The Canvas at the top of this object's UI hierarchy (its own, when it is one); null outside any canvas.
  Canvas* rootCanvas() const;

  /// Maps this rectangle's pivot frame into the root canvas's frame (origin at the canvas's
  /// lower-left corner), through every rectangle's position, rotation and scale on the way.
  Mat4 toCanvas() const;
  Mat4 toCanvas(Vec2 screenPixels) const;
  /// Corners in the root canvas's frame: lower-left, upper-left, upper-right, lower-right.
  std::array<Vec3, 4> canvasCorners() const;
  /// Corners as the renderer places them, in the same order: pixels (y up, z 0) on a
  /// screen-space canvas; world metres on a world-space canvas (through the canvas object's
  /// Transform); canvas units outside any canvas.
  std::array<Vec3, 4> worldCorners() const;
  /// Maps this rectangle's pivot frame to where worldCorners() puts it (pixels or world metres).
  Mat4 toWorld() const;
  Mat4 toWorld(Vec2 screenPixels) const;

  // The same layout a step at a time, for code that walks a canvas's tree itself and knows each
  // parent's rectangle already (the renderer): the sums the queries above make, without their
  // look-ups of the parent and the canvas.
  /// This rectangle around its pivot, inside a parent whose rect() is `parent`.
  Rect rectIn(const Rect& parent) const;
  /// From this rectangle's pivot frame to its parent's, inside a parent whose rect() is `parent`.
  Mat4 localMatrixIn(const Rect& parent) const;
  /// From a canvas rectangle's pivot frame to the canvas's frame (origin at its lower-left corner).
  static Mat4 canvasFrame(const Rect& canvasRect);

  /// Anchors from `min` to `max` with zero offsets: the rectangle fills that part of its parent.
  void stretch(Vec2 min = {0.f, 0.f}, Vec2 max = {1.f, 1.f});
  /// Size along x (0) or y (1) keeping the anchors: adjusts sizeDelta.
  void setSizeWithCurrentAnchors(int axis, float size);

 private:
  Vec2 pivotInParent(Vec2 screenPixels) const;
  Vec2 pivotIn(const Rect& parent) const;
  Vec2 runScreen() const;
};

}  // namespace engine::ui
