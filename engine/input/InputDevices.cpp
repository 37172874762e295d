/*
 * Holds what the devices report between two frames and turns binding names into key, button and
 * axis values. Setters sum movement, keep levels in held_ and record the change from up to down in
 * pressed_, so a press shorter than a frame still shows. Keys, mouse buttons and pad buttons share
 * one bitset, laid end to end, which is why the setters check ranges first. Touches are kept
 * twice: touches_ is the present state, events_ the ordered history of the frame. endFrame must
 * run after the frame's readers, since it drops the edges, sums and events.
 */
#include "engine/input/InputDevices.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

namespace {

// Linear search for an exact, case-sensitive match. On a miss `out` keeps its old value, so
// callers must look at the result before using it.
template <class E, size_t N>
bool lookup(const std::pair<std::string_view, E> (&table)[N], std::string_view name, E& out) {
  for (auto& [n, e] : table)
    if (n == name) {
      out = e;
      return true;
    }
  return false;
}

// Single letters and digits are missing here because keyFromName works them out before it searches
// this table. Two names may give one key, as "enter" and "return" do.
constexpr std::pair<std::string_view, Key> kNamedKeys[] = {
    {"space", Key::Space},         {"enter", Key::Enter},           {"return", Key::Enter},
    {"escape", Key::Escape},       {"tab", Key::Tab},               {"backspace", Key::Backspace},
    {"insert", Key::Insert},       {"delete", Key::Delete},         {"home", Key::Home},
    {"end", Key::End},             {"page up", Key::PageUp},        {"page down", Key::PageDown},
    {"up", Key::Up},               {"down", Key::Down},             {"left", Key::Left},
    {"right", Key::Right},         {"left shift", Key::LeftShift},  {"right shift", Key::RightShift},
    {"left ctrl", Key::LeftCtrl},  {"right ctrl", Key::RightCtrl},  {"left alt", Key::LeftAlt},
    {"right alt", Key::RightAlt},  {"f1", Key::F1},                 {"f2", Key::F2},
    {"f3", Key::F3},               {"f4", Key::F4},                 {"f5", Key::F5},
    {"f6", Key::F6},               {"f7", Key::F7},                 {"f8", Key::F8},
    {"f9", Key::F9},               {"f10", Key::F10},               {"f11", Key::F11},
    {"f12", Key::F12},             {"-", Key::Minus},               {"=", Key::Equals},
    {"[", Key::LeftBracket},       {"]", Key::RightBracket},        {";", Key::Semicolon},
    {"'", Key::Quote},             {",", Key::Comma},               {".", Key::Period},
    {"/", Key::Slash},             {"\\", Key::Backslash},          {"`", Key::Backquote},
};

// The digits are second names for the same buttons: "1" is the right button and "2" the middle
// one.
constexpr std::pair<std::string_view, MouseButton> kMouseButtons[] = {
    {"left", MouseButton::Left}, {"right", MouseButton::Right}, {"middle", MouseButton::Middle},
    {"0", MouseButton::Left},    {"1", MouseButton::Right},     {"2", MouseButton::Middle}};
constexpr std::pair<std::string_view, MouseAxis> kMouseAxes[] = {
    {"X", MouseAxis::X}, {"Y", MouseAxis::Y}, {"Scroll Wheel", MouseAxis::ScrollWheel}};
constexpr std::pair<std::string_view, PadButton> kPadButtons[] = {
    {"A", PadButton::A},
    {"B", PadButton::B},
    {"X", PadButton::X},
    {"Y", PadButton::Y},
    {"Left Bumper", PadButton::LeftBumper},
    {"Right Bumper", PadButton::RightBumper},
    {"Back", PadButton::Back},
    {"Start", PadButton::Start},
    {"Guide", PadButton::Guide},
    {"Left Stick", PadButton::LeftStick},
    {"Right Stick", PadButton::RightStick},
    {"Dpad Up", PadButton::DpadUp},
    {"Dpad Down", PadButton::DpadDown},
    {"Dpad Left", PadButton::DpadLeft},
    {"Dpad Right", PadButton::DpadRight},
};
constexpr std::pair<std::string_view, PadAxis> kPadAxes[] = {
    {"Left Stick X", PadAxis::LeftStickX},
    {"Left Stick Y", PadAxis::LeftStickY},
    {"Right Stick X", PadAxis::RightStickX},
    {"Right Stick Y", PadAxis::RightStickY},
    {"Left Trigger", PadAxis::LeftTrigger},
    {"Right Trigger", PadAxis::RightTrigger},
    {"Dpad X", PadAxis::DpadX},
    {"Dpad Y", PadAxis::DpadY},
};

// Positions past an edge are pulled back onto it, so (1.2, -0.1) becomes (1, 0). Infinite values
// become 0 like NaN, not the nearer edge.
Vec2 clampToScreen(Vec2 p) {
  // NaN becomes 0 so that a bad host value cannot poison the controls' arithmetic.
  auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; };
  return {c(p.x), c(p.y)};
}

}  // namespace

bool keyFromName(std::string_view name, Key& out) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    // Relies on Key listing A to Z without a gap: 'd' is 3 past 'a', so it gives Key::A + 3, which
    // is Key::D. Digits count on from Digit0 the same way. Upper-case letters fail here and in the
    // table.
    out = static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    return true;
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    out = static_cast<Key>(static_cast<int>(Key::Digit0) + (name[0] - '0'));
    return true;
  }
  return lookup(kNamedKeys, name, out);
}
bool mouseButtonFromName(std::string_view name, MouseButton& out) { return lookup(kMouseButtons, name, out); }
bool mouseAxisFromName(std::string_view name, MouseAxis& out) { return lookup(kMouseAxes, name, out); }
bool padButtonFromName(std::string_view name, PadButton& out) { return lookup(kPadButtons, name, out); }
bool padAxisFromName(std::string_view name, PadAxis& out) { return lookup(kPadAxes, name, out); }

InputDevices::InputDevices() {
  // Room for a usual frame, not a limit: the vectors grow when needed, and clearing events_ each
  // frame keeps its storage.
  events_.reserve(32);
  touches_.reserve(10);
}

void InputDevices::setSlot(size_t s, bool down) {
  // Only a change from up to down makes an edge, so a repeated down for a held key adds none.
  // Release leaves pressed_ alone: down and up between two frames ends with held_ false and
  // pressed_ true.
  if (down && !held_[s]) pressed_[s] = true;
  held_[s] = down;
}

void InputDevices::setKey(Key k, bool down) {
  // Key::Count has to be refused because its slot number is that of the left mouse button, the
  // next block in the bitset.
  if (k == Key::None || k >= Key::Count) return;
  setSlot(slot(k), down);
  // Only going down counts as use; letting go of a key after picking up the pad does not switch
  // the kind back.
  if (down) noteUsed(InputKind::KeyboardMouse);
}
void InputDevices::setMouseButton(MouseButton b, bool down) {
  if (b >= MouseButton::Count) return;
  setSlot(slot(b), down);
  if (down) noteUsed(InputKind::KeyboardMouse);
}
void InputDevices::setPadButton(PadButton b, bool down) {
  if (b >= PadButton::Count) return;
  setSlot(slot(b), down);
  if (down) noteUsed(InputKind::Gamepad);
}

void InputDevices::addMouseDelta(Vec2 pixels) {
  // One NaN added to the sum would spoil it for the rest of the frame, so the whole movement is
  // dropped, even if only one part is bad.
  if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y)) return;
  mouseDelta_ += pixels;
  // A report of no movement must not take lastUsed_ away from the device in hand.
  if (pixels != Vec2(0.f)) noteUsed(InputKind::KeyboardMouse);
}
void InputDevices::addScroll(float notches) {
  if (!std::isfinite(notches)) return;
  scroll_ += notches;
  if (notches != 0.f) noteUsed(InputKind::KeyboardMouse);
}

float InputDevices::mouseAxis(MouseAxis a) const {
  switch (a) {
    case MouseAxis::X: return mouseDelta_.x;
    case MouseAxis::Y: return mouseDelta_.y;
    case MouseAxis::ScrollWheel: return scroll_;
    default: return 0;
  }
}

void InputDevices::setPadAxis(PadAxis a, float v) {
  // The d-pad axes and Count come last in PadAxis, so one comparison turns them all away.
  if (a >= PadAxis::DpadX) return;  // derived from the buttons
  bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  // Has to come before the clamp, which lets NaN through. Then a stick at -1.3 is stored as -1 and
  // a trigger at -0.2 as 0.
  if (!std::isfinite(v)) v = 0;
  padAxes_[static_cast<size_t>(a)] = std::clamp(v, trigger ? 0.f : -1.f, 1.f);
  // A stick resting a little off centre is no sign of a player on the pad.
  if (std::fabs(v) >= 0.5f) noteUsed(InputKind::Gamepad);
}

float InputDevices::padAxis(PadAxis a) const {
  // Opposite directions held together cancel out: 1 - 1 gives 0.
  if (a == PadAxis::DpadX) return (padButton(PadButton::DpadRight) ? 1.f : 0.f) - (padButton(PadButton::DpadLeft) ? 1.f : 0.f);
  if (a == PadAxis::DpadY) return (padButton(PadButton::DpadUp) ? 1.f : 0.f) - (padButton(PadButton::DpadDown) ? 1.f : 0.f);
  return a < PadAxis::Count ? padAxes_[static_cast<size_t>(a)] : 0.f;
}

void InputDevices::touchDown(int id, Vec2 p) {
  p = clampToScreen(p);
  // A second down for a finger already on the screen ends the old one first.
  if (std::any_of(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; })) touchUp(id);
  // State and event are written together, here and in touchMove and touchUp, so a finger's Moved
  // and Ended events always follow a Began.
  touches_.push_back({id, p});
  events_.push_back({id, TouchPhase::Began, p});
  noteUsed(fingerKind(id));
}

void InputDevices::touchMove(int id, Vec2 p) {
  p = clampToScreen(p);
  // A move for a finger that is not down finds no entry and leaves no event.
  for (Touch& t : touches_)
    if (t.id == id) {
      t.position = p;
      events_.push_back({id, TouchPhase::Moved, p});
      return;
    }
}

void InputDevices::touchUp(int id) {
  for (size_t i = 0; i < touches_.size(); ++i)
    if (touches_[i].id == id) {
      // The lift carries no position of its own, so the event takes the last known one, read
      // before the entry is erased.
      events_.push_back({id, TouchPhase::Ended, touches_[i].position});
      touches_.erase(touches_.begin() + static_cast<long>(i));
      return;
    }
}

// Clears only what belongs to one frame. Held buttons, pad axes, fingers on the screen and
// lastUsed_ carry over until the host changes them.
void InputDevices::endFrame() {
  pressed_.reset();
  mouseDelta_ = Vec2(0.f);
  scroll_ = 0;
  events_.clear();
}

}  // namespace engine
