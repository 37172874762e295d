/*
 * Follows each finger from down to lift and settles at the press who owns it: the ad overlay, a
 * draggable, or the touch controls together with a button. Moves and the lift then go by the
 * stored Finger record instead of choosing an owner again. Lift and cancel copy the record and
 * erase it before they call out, so those calls find the finger already gone.
 */
#include "engine/ui/PointerRouter.h"

#include <algorithm>

#include "engine/ads/AdScreen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Draggable.h"
#include "engine/ui/HitTest.h"

namespace engine::ui {

PointerRouter::PointerRouter(Engine& engine) : engine_(engine) { fingers_.reserve(10); }

const PointerRouter::Finger* PointerRouter::find(int id) const {
  for (const Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

bool PointerRouter::position(int id, Vec2& normalised) const {
  const Finger* f = find(id);
  if (f) normalised = f->position;
  return f != nullptr;
}

Button* PointerRouter::pressedBy(int id) const {
  const Finger* f = find(id);
  return f ? f->button.get() : nullptr;
}

Component* PointerRouter::draggedBy(int id) const {
  const Finger* f = find(id);
  return f ? f->drag.get() : nullptr;
}

Button* PointerRouter::buttonAt(Vec2 n, Vec2 screen) const {
  UiHit hit = hitTest(engine_, n, screen);
  // The hit test reports the nearest Button even when it is disabled or not interactable, so both
  // are checked here.
  if (!hit.button || !hit.button->interactable || !hit.button->enabled()) return nullptr;
  return hit.button;
}

bool PointerRouter::endDrag(const Finger& f, Vec2 n, Vec2 screen, bool cancelled) {
  Component* c = f.drag.get();
  if (!c) return false;
  // An element that went away while held hears of it as a cancel, wherever the finger lifted.
  if (auto* d = dynamic_cast<Draggable*>(c)) d->dragEnded(f.id, n, screen, cancelled || !c->isActiveAndEnabled());
  return true;
}

void PointerRouter::fingerDown(int id, Vec2 n, Vec2 screen) {
  // A second down for a finger still down: the device lost its up; that press ends unclicked.
  if (isDown(id)) fingerCancel(id);
  Finger f;
  f.id = id;
  f.position = n;
  engine_.service<Input>().devices().noteUsed(fingerKind(id));
  f.swallowed = ads::AdScreen::press(engine_, n * screen, screen);
  if (!f.swallowed) {
    const UiHit hit = hitTest(engine_, n, screen);
    Component* drag = hit.object ? draggableAt(*hit.object) : nullptr;
    // draggableAt returns a component that has passed this same cast, so the result needs no null
    // check.
    if (drag && dynamic_cast<Draggable*>(drag)->dragBegan(id, n, screen)) {
      f.drag = drag;
    } else {
      engine_.service<Input>().devices().touchDown(id, n);
      Button* b = hit.button && hit.button->interactable && hit.button->enabled() ? hit.button : nullptr;
      // The new finger is not in the list yet, so this looks at the others alone. A second finger
      // on a held button still reaches the touch controls but holds no button.
      const bool held = b && std::any_of(fingers_.begin(), fingers_.end(), [b](const Finger& o) { return o.button.get() == b; });
      if (b && !held) {
        f.button = b;
        b->pressed = true;
      }
    }
  }
  fingers_.push_back(std::move(f));
}

void PointerRouter::fingerMove(int id, Vec2 n, Vec2 screen) {
  Finger* f = find(id);
  if (!f || f->swallowed) return;
  f->position = n;
  if (f->drag) {
    Component* c = f->drag.get();
    // Moves are dropped while the element is inactive, yet the finger does not fall back to the
    // touch controls.
    if (c && c->isActiveAndEnabled()) dynamic_cast<Draggable*>(c)->dragMoved(id, n, screen);
    return;
  }
  engine_.service<Input>().devices().touchMove(id, n);
  // Only the pressed flag follows the finger; the record keeps the button, so sliding back can
  // press it again.
  if (Button* b = f->button.get()) b->pressed = buttonAt(n, screen) == b;
}

void PointerRouter::fingerUp(int id, Vec2 n, Vec2 screen) {
  Finger* f = find(id);
  if (!f) return;
  // Copied because the erase shifts later fingers down, which leaves f on another entry or past
  // the last one.
  const Finger lifted = *f;
  fingers_.erase(fingers_.begin() + (f - fingers_.data()));
  if (lifted.swallowed || endDrag(lifted, n, screen, false)) return;
  InputDevices& devices = engine_.service<Input>().devices();
  // The lift may come at a spot no move reported, so the touch layer gets that position before the
  // up.
  if (n != lifted.position) devices.touchMove(id, n);
  devices.touchUp(id);
  Button* b = lifted.button.get();
  if (!b) return;
  // Cleared before click, so whatever the click runs sees the button released.
  b->pressed = false;
  // An ad that came up while the finger was down covers the button: the lift is the ad's.
  if (!ads::AdScreen::covered(engine_) && buttonAt(n, screen) == b) b->click();
}

void PointerRouter::fingerCancel(int id) {
  Finger* f = find(id);
  if (!f) return;
  const Finger lifted = *f;
  fingers_.erase(fingers_.begin() + (f - fingers_.data()));
  // A cancel brings no position or screen of its own: the last known position and the run's screen
  // size stand in.
  if (lifted.swallowed || endDrag(lifted, lifted.position, ui::Canvas::shared(engine_).screenSize, true)) return;
  engine_.service<Input>().devices().touchUp(id);
  if (Button* b = lifted.button.get()) b->pressed = false;
}

}  // namespace engine::ui
