/*
 * Counts the fingers on the button and remembers a touch until the next feed, which reports both
 * to the input layer.
 */
#include "engine/input/TouchButton.h"

#include "engine/input/Input.h"

namespace engine {

KRV_REGISTER(TouchButton, TouchControl)
void TouchButton::reflect(TypeBuilder<TouchButton>& t) { t.field("value", &TouchButton::value); }

bool TouchButton::touchBegan(int, Vec2) {
  ++fingers_;
  pressed_ = true;
  return true;
}

void TouchButton::touchEnded(int) {
  if (fingers_ > 0) --fingers_;
}

void TouchButton::onDisable() {
  TouchControl::onDisable();
  fingers_ = 0;
  pressed_ = false;
}

void TouchButton::feed(Input& input) {
  bool tapped = pressed_;
  // Cleared before the name check, so a tap made while `control` is empty does not turn up later.
  // A tap begun and ended between feeds reports value 0, not held, but pressed.
  pressed_ = false;
  if (control.empty()) return;
  bool on = fingers_ > 0;
  input.feedTouch(slot(input, slot_), on ? value : 0.f, on, tapped);
}

}  // namespace engine
