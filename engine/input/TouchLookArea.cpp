/*
 * Sums one finger's movement between feeds and hands it on as an axis value, then starts again
 * from zero.
 */
#include "engine/input/TouchLookArea.h"

#include "engine/input/Input.h"

namespace engine {

KRV_REGISTER(TouchLookArea, TouchControl)
void TouchLookArea::reflect(TypeBuilder<TouchLookArea>& t) { t.field("sensitivity", &TouchLookArea::sensitivity); }

bool TouchLookArea::touchBegan(int id, Vec2 normalised) {
  // The finger test comes first so that a second finger cannot overwrite last_, from which the
  // next move is measured.
  if (finger_ >= 0 || !screenToCanvas(normalised, last_)) return false;
  finger_ = id;
  return true;
}

void TouchLookArea::touchMoved(int id, Vec2 normalised) {
  Vec2 p;
  if (id != finger_ || !screenToCanvas(normalised, p)) return;
  moved_ += p - last_;
  last_ = p;
}

void TouchLookArea::touchEnded(int id) {
  // moved_ stays, so movement made just before the lift still reaches the next feed.
  if (id == finger_) finger_ = -1;
}

void TouchLookArea::onDisable() {
  TouchControl::onDisable();
  finger_ = -1;
  moved_ = fed_ = Vec2(0.f);
}

void TouchLookArea::feed(Input& input) {
  // Moves from 100 to 104 to 110 sum to 10, which at sensitivity 0.1 and speed 1 feeds 1.
  fed_ = moved_ * (sensitivity * shared().speed);
  moved_ = Vec2(0.f);
  if (control.empty()) return;
  input.feedTouch(slot(input, x_, " X"), fed_.x, false, false);
  input.feedTouch(slot(input, y_, " Y"), fed_.y, false, false);
}

}  // namespace engine
