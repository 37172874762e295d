#pragma once
// The on-screen move stick: the finger's offset from the stick's centre, over its radius and
// clamped to it, feeds touch:<control> X and touch:<control> Y (-1..1); 0 when the finger lifts.
#include "engine/input/TouchControl.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class TouchJoystick : public TouchControl {
  KRV_COMPONENT(TouchJoystick)
 public:
  TouchJoystick() { control = "Move"; }

  float radius = 0;  ///< UI units the stick travels from its centre; 0: half the rectangle's smaller side
  Ref<ui::RectTransform> handle;  ///< knob that follows the finger within the radius (optional)

  /// The stick's position, each axis -1..1, within the unit circle.
  Vec2 value() const { return value_; }
  bool engaged() const { return finger_ >= 0; }

 protected:
  bool touchBegan(int id, Vec2 normalised) override;
  void touchMoved(int id, Vec2 normalised) override;
  void touchEnded(int id) override;
  void feed(Input& input) override;
  void onDisable() override;

 private:
  void follow(Vec2 normalised);
  void release();

  int finger_ = -1;
  Vec2 value_{0.f};
  SlotCache x_, y_;
};

}  // namespace engine
