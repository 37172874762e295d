#pragma once
// A UI element that follows a finger: the pointer router hands it a finger that goes down on it
// (or on a child without a draggable of its own) until the finger lifts. Such a finger presses no
// button and does not reach the on-screen touch controls under the element. Sliders and the HUD
// editor's handles are draggables.
//
// Positions are as the router has them: normalised screen coordinates (0..1 from the lower-left
// corner) on a screen of `screenPixels`.
#include "engine/math/Math.h"

namespace engine {
class GameObject;
class Component;
}  // namespace engine

namespace engine::ui {

class Draggable {
 public:
  virtual ~Draggable() = default;
  /// A finger went down on the element; false leaves the finger to the buttons and touch controls.
  virtual bool dragBegan(int finger, Vec2 normalised, Vec2 screenPixels) = 0;
  virtual void dragMoved(int finger, Vec2 normalised, Vec2 screenPixels) = 0;
  /// The finger lifted, or (`cancelled`) it was taken away: the window lost it, or the element
  /// stopped being active while it was held.
  virtual void dragEnded(int finger, Vec2 normalised, Vec2 screenPixels, bool cancelled) = 0;
};

/// The draggable a finger on `object` belongs to: the first active and enabled component that is
/// a Draggable on the object or on its nearest ancestor that has one, up to its canvas; null when none.
Component* draggableAt(GameObject& object);

/// `normalised` on a screen of `screenPixels` in the root canvas units of the UI element `c`
/// (origin at the canvas's lower-left corner); false when `c` is not on a screen-space canvas.
bool screenToCanvas(const Component& c, Vec2 normalised, Vec2 screenPixels, Vec2& canvasPoint);

}  // namespace engine::ui
