#pragma once
// The one way in for fingers and pointers, whoever feeds them: the window host (touchscreen
// fingers; the mouse as finger 0) and `krv sim` scripts alike. Per finger, a press goes
//   1. to the ad overlay: while a full-screen ad shows it takes every press (its close
//      control closes it), and nothing below sees that finger until it lifts;
//   2. to a draggable UI element under it (engine/ui/Draggable.h: a slider, the HUD editor's
//      handles), which then has the finger until it lifts: it moves with the finger, presses no
//      button and reaches no touch control;
//   3. to the on-screen touch controls, as touch <id> of the touch-control layer (joystick,
//      look area, touch buttons take it in the next input phase);
//   4. to the UI hit test: the Button under the finger is pressed. Dragging off shows it
//      released and back on pressed again; lifting the finger over it clicks it. A button
//      another finger holds is not pressed a second time.
// Several fingers at once each keep what they pressed. Kept per engine run
// (Engine::service<PointerRouter>()).
//
// Positions are normalised screen coordinates, 0..1 from the lower-left corner, y up, on a
// screen of `screenPixels` (the window's framebuffer, or the run's Canvas::Shared::screenSize).
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace engine::ui {

class PointerRouter {
 public:
  explicit PointerRouter(Engine& engine);

  void fingerDown(int id, Vec2 normalised, Vec2 screenPixels);
  void fingerMove(int id, Vec2 normalised, Vec2 screenPixels);
  void fingerUp(int id, Vec2 normalised, Vec2 screenPixels);
  /// Lifts a finger without clicking anything (the window lost it, the pointer was captured).
  void fingerCancel(int id);

  bool isDown(int id) const { return find(id) != nullptr; }
  /// Where a finger down is now; false for a finger that is not down.
  bool position(int id, Vec2& normalised) const;
  /// The button a finger holds pressed; null when none (or the ad overlay took the finger).
  Button* pressedBy(int id) const;
  /// The draggable element a finger holds; null when none.
  Component* draggedBy(int id) const;

 private:
  struct Finger {
    int id = 0;
    bool swallowed = false;  // the ad overlay took it: its drag and release go nowhere
    Ref<Button> button;
    Ref<Component> drag;  // the draggable that has the finger (engine/ui/Draggable.h)
    Vec2 position{0.f};
  };
  const Finger* find(int id) const;
  Finger* find(int id) { return const_cast<Finger*>(static_cast<const PointerRouter*>(this)->find(id)); }
  Button* buttonAt(Vec2 normalised, Vec2 screenPixels) const;
  /// Ends the drag of a lifted finger; true when it was one.
  static bool endDrag(const Finger& f, Vec2 normalised, Vec2 screenPixels, bool cancelled);

  Engine& engine_;
  std::vector<Finger> fingers_;
};

}  // namespace engine::ui
