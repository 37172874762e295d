/*
 * Turns mouse events into touch calls on the input devices and into button clicks. press() decides
 * who owns the gesture, and move() and release() follow that decision until down_ is cleared. The
 * button found at the press is kept in pressed_ and compared with a fresh hit test afterwards.
 */
#include "host/window/PointerRouter.h"

#include "engine/input/Input.h"
#include "engine/ui/HitTest.h"

namespace host::window {

namespace {
constexpr int kMouseTouch = 0;  // the one finger a mouse has
}

engine::ui::Button* PointerRouter::buttonAt(engine::Engine& engine, engine::Vec2 n, engine::Vec2 fb) const {
  engine::ui::UiHit hit = engine::ui::hitTest(engine, n, fb);
  if (!hit.button || !hit.button->interactable || !hit.button->enabled()) return nullptr;
  return hit.button;
}

void PointerRouter::press(engine::Engine& engine, engine::Vec2 n, engine::Vec2 fb, const Overlay& overlay) {
  if (down_) return;
  down_ = true;
  swallowed_ = overlay && overlay(n * fb);
  if (swallowed_) return;
  engine.service<engine::Input>().devices().touchDown(kMouseTouch, n);
  pressed_ = buttonAt(engine, n, fb);
  if (pressed_) pressed_->pressed = true;
}

void PointerRouter::move(engine::Engine& engine, engine::Vec2 n, engine::Vec2 fb) {
  if (!down_ || swallowed_) return;
  engine.service<engine::Input>().devices().touchMove(kMouseTouch, n);
  // Dragging off a button shows it released; back on, pressed again.
  if (pressed_) pressed_->pressed = buttonAt(engine, n, fb) == pressed_.get();
}

void PointerRouter::release(engine::Engine& engine, engine::Vec2 n, engine::Vec2 fb) {
  if (!down_) return;
  down_ = false;
  if (swallowed_) {
    swallowed_ = false;
    return;
  }
  engine.service<engine::Input>().devices().touchUp(kMouseTouch);
  // The member is cleared before click() runs, so a handler that calls back into the router finds
  // no press open.
  engine::Ref<engine::ui::Button> button = pressed_;
  pressed_ = nullptr;
  if (!button) return;
  button->pressed = false;
  // A button disabled while it was held fails this test and gets no click.
  if (buttonAt(engine, n, fb) == button.get()) button->click();
}

}  // namespace host::window
