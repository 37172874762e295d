#pragma once
// Base of the on-screen controls (joystick, look area, touch buttons): a component on a
// RectTransform under a screen-space Canvas that takes the fingers that go down on it.
// A finger stays with the control it went down on until it lifts, so several fingers can
// work several controls at once.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Input;
namespace ui {
class RectTransform;
}

class TouchControl : public Component {
  KRV_COMPONENT(TouchControl)
 public:
  /// The source name input.json binds as touch:<control>.
  std::string control;

  /// Maps a normalised screen position (0..1 from the bottom-left) into this control's
  /// rectangle frame (UI units, its pivot at 0,0). False when the control is not on a
  /// screen-space canvas.
  bool screenToLocal(Vec2 normalised, Vec2& local) const;
  /// Maps a normalised screen position into the root canvas's units (origin bottom-left).
  bool screenToCanvas(Vec2 normalised, Vec2& canvasPoint) const;
  /// The position lies on this control's rectangle.
  bool hit(Vec2 normalised) const;
  ui::RectTransform* rectTransform() const;

 protected:
  friend class Input;
  /// A finger went down on the control; return true to take it.
  virtual bool touchBegan(int id, Vec2 normalised) = 0;
  virtual void touchMoved(int /*id*/, Vec2 /*normalised*/) {}
  /// The finger lifted, or the control lost it (it was disabled).
  virtual void touchEnded(int /*id*/) {}
  /// Once a frame after the touches: hand this frame's values to the layer.
  virtual void feed(Input& input) = 0;

  void onEnable() override;
  void onDisable() override;
  struct SlotCache {
    std::string name;
    int index = -1;
  };
  /// The slot of touch:<control><suffix>, looked up again only when `control` changes.
  int slot(Input& input, SlotCache& cache, std::string_view suffix = {});
};

}  // namespace engine
