#pragma once
// An on-screen button: held while a finger that went down on it stays down, it feeds
// touch:<control> (e.g. touch:Fire) with `value`.
#include "engine/input/TouchControl.h"

namespace engine {

class TouchButton : public TouchControl {
  KRV_COMPONENT(TouchButton)
 public:
  float value = 1;  ///< what the source reads while held; -1 makes an axis button push the other way

  bool held() const { return fingers_ > 0; }

 protected:
  bool touchBegan(int id, Vec2 normalised) override;
  void touchEnded(int id) override;
  void feed(Input& input) override;
  void onDisable() override;

 private:
  int fingers_ = 0;       // several fingers may press one button; it is held until the last lifts
  bool pressed_ = false;  // went down since the last feed (a tap between frames still counts)
  SlotCache slot_;
};

}  // namespace engine
