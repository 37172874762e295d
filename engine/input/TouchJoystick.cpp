/*
 * Lets one finger steer the stick: its position becomes an offset from the centre, limited to the
 * reach, and is kept until the finger moves or lifts. Feeding sends the kept value every frame, so
 * a finger at rest goes on steering.
 */
#include "engine/input/TouchJoystick.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace engine {

KRV_REGISTER(TouchJoystick, TouchControl)
void TouchJoystick::reflect(TypeBuilder<TouchJoystick>& t) {
  t.field("radius", &TouchJoystick::radius).field("handle", &TouchJoystick::handle);
}

bool TouchJoystick::touchBegan(int id, Vec2 normalised) {
  if (finger_ >= 0) return false;  // one finger steers; a second one on the stick does nothing
  finger_ = id;
  follow(normalised);
  return true;
}

void TouchJoystick::touchMoved(int id, Vec2 normalised) {
  if (id == finger_) follow(normalised);
}

void TouchJoystick::touchEnded(int id) {
  if (id == finger_) release();
}

void TouchJoystick::onDisable() {
  TouchControl::onDisable();
  release();
}

void TouchJoystick::release() {
  finger_ = -1;
  value_ = Vec2(0.f);
  if (handle) handle->anchoredPosition = Vec2(0.f);
}

void TouchJoystick::follow(Vec2 normalised) {
  Vec2 local;
  ui::RectTransform* rt = rectTransform();
  if (!rt || !screenToLocal(normalised, local)) return;
  ui::Rect r = rt->rect();
  // With radius 0 a 200 by 120 rectangle gives a reach of 60. An offset of (90, 0) is then
  // shortened to (60, 0) and reads (1, 0), while (0, 30) reads (0, 0.5).
  float reach = radius > 0 ? radius : 0.5f * std::min(std::fabs(r.width), std::fabs(r.height));
  if (!(reach > 0)) return;
  Vec2 offset = local - r.center();
  float len = glm::length(offset);
  if (len > reach) offset *= reach / len;
  value_ = offset / reach;
  if (handle) handle->anchoredPosition = offset;
}

void TouchJoystick::feed(Input& input) {
  if (control.empty()) return;
  int sx = slot(input, x_, " X"), sy = slot(input, y_, " Y");
  // Each axis also acts as a button from half deflection on: (0.6, 0.3) holds X but not Y.
  input.feedTouch(sx, value_.x, std::fabs(value_.x) >= 0.5f, false);
  input.feedTouch(sy, value_.y, std::fabs(value_.y) >= 0.5f, false);
}

}  // namespace engine
