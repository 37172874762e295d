#pragma once
// The on-screen look area: a finger dragged over it turns into touch:<control> X and
// touch:<control> Y, this frame's movement in canvas units times the sensitivity and the run's
// touch look speed (0 in a frame without movement).
#include "engine/core/Engine.h"
#include "engine/input/TouchControl.h"

namespace engine {

class TouchLookArea : public TouchControl {
  KRV_COMPONENT(TouchLookArea)
 public:
  struct Shared {
    float speed = 1.f;  ///< the player's touch look speed, multiplying every look area's sensitivity
  };
  KRV_SHARED(TouchLookArea)

 public:
  TouchLookArea() { control = "Look"; }

  float sensitivity = 0.1f;  ///< axis units per canvas unit of finger movement

  /// This frame's value, as fed.
  Vec2 delta() const { return fed_; }

 protected:
  bool touchBegan(int id, Vec2 normalised) override;
  void touchMoved(int id, Vec2 normalised) override;
  void touchEnded(int id) override;
  void feed(Input& input) override;
  void onDisable() override;

 private:
  int finger_ = -1;
  Vec2 last_{0.f};   // canvas units
  Vec2 moved_{0.f};  // canvas units since the last feed
  Vec2 fed_{0.f};
  SlotCache x_, y_;
};

}  // namespace engine
