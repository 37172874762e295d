/*
 * Turns SDL key positions into engine keys and keeps the list of open controllers that feeds the
 * engine's pad state. Device events change the list through added and removed, and poll then
 * copies the first attached controller into the shared InputDevices. The list keeps the order of
 * opening, so a second pad takes over when the one before it goes. Nothing is queued: each poll
 * overwrites the buttons and axes with what SDL reports at that moment.
 */
#include "host/window/DeviceInput.h"

#include <algorithm>
#include <utility>

namespace host::window {

using engine::Key;

Key keyFromScancode(SDL_Scancode s) {
  // Counts on the engine's letters, Digit1 to Digit9 and F1 to F12 being consecutive and in SDL's
  // order: SDL_SCANCODE_C is two past A, so it gives Key::A + 2. Reordering the Key enum would
  // silently remap these keys.
  auto offset = [](Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); };
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return offset(Key::A, s - SDL_SCANCODE_A);
  // SDL numbers the digit row 1..9 then 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return offset(Key::Digit1, s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return Key::Digit0;
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return offset(Key::F1, s - SDL_SCANCODE_F1);
  switch (s) {
    case SDL_SCANCODE_SPACE: return Key::Space;
    // Two physical keys share one engine key, so code that reads Key::Enter cannot tell the keypad
    // from the main block.
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    default: return Key::None;
  }
}

// Closes the controllers still listed; removed has already closed and erased the others. It has to
// run while SDL's controller subsystem is still up.
Gamepads::~Gamepads() {
  for (SDL_GameController* c : open_) SDL_GameControllerClose(c);
}

void Gamepads::added(int deviceIndex) {
  // Joysticks without a game-controller mapping are ignored, so poll can rely on SDL's standard
  // button and axis names.
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  // A failed open returns null and is dropped. SDL gives back the same pointer for a controller
  // that is already open, so the search keeps it from being listed twice.
  if (c && std::find(open_.begin(), open_.end(), c) == open_.end()) open_.push_back(c);
}

// Takes an instance id, not the device index that added gets: SDL's indices shift as devices come
// and go, while the id stays with the device. An id that is not in the list changes nothing.
void Gamepads::removed(SDL_JoystickID instance) {
  for (size_t i = 0; i < open_.size(); ++i)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open_[i])) == instance) {
      SDL_GameControllerClose(open_[i]);
      // Erasing keeps the order of the rest, which decides the pad poll reads next. The loop must
      // end here, as the positions after i have moved.
      open_.erase(open_.begin() + static_cast<long>(i));
      return;
    }
}

void Gamepads::poll(engine::InputDevices& devices) const {
  using engine::PadAxis;
  using engine::PadButton;
  // Takes the first controller still attached, passing over one that is unplugged but whose
  // removal event has not been handled yet. Input from the others is not merged in.
  SDL_GameController* pad = nullptr;
  for (SDL_GameController* c : open_)
    if (SDL_GameControllerGetAttached(c)) {
      pad = c;
      break;
    }
  if (!pad) {
    // Runs only on the change from connected to not: the flag cleared at the end of the block
    // makes later polls leave the pad state alone.
    if (devices.padConnected()) {
      // Let go of everything so nothing stays held after the pad is unplugged.
      for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) devices.setPadButton(static_cast<PadButton>(b), false);
      for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a) devices.setPadAxis(static_cast<PadAxis>(a), 0.f);
      devices.setPadConnected(false);
    }
    return;
  }
  devices.setPadConnected(true);
  // The triggers are missing here because SDL reports them as axes; they are read further down.
  static constexpr std::pair<SDL_GameControllerButton, PadButton> buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, PadButton::A},
      {SDL_CONTROLLER_BUTTON_B, PadButton::B},
      {SDL_CONTROLLER_BUTTON_X, PadButton::X},
      {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftBumper},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightBumper},
      {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
      {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
      {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
  };
  for (auto [sdl, b] : buttons) devices.setPadButton(b, SDL_GameControllerGetButton(pad, sdl) != 0);
  // SDL's sticks run -32768..32767 with +y down; its triggers 0..32767.
  auto axis = [pad](SDL_GameControllerAxis a) { return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.f; };
  // The values go over raw, with no dead zone: 16384 becomes about 0.5. The Y axes are negated so
  // that up is positive, and a stick pushed fully up, -32768 in SDL, arrives as a hair over 1.
  devices.setPadAxis(PadAxis::LeftStickX, axis(SDL_CONTROLLER_AXIS_LEFTX));
  devices.setPadAxis(PadAxis::LeftStickY, -axis(SDL_CONTROLLER_AXIS_LEFTY));
  devices.setPadAxis(PadAxis::RightStickX, axis(SDL_CONTROLLER_AXIS_RIGHTX));
  devices.setPadAxis(PadAxis::RightStickY, -axis(SDL_CONTROLLER_AXIS_RIGHTY));
  devices.setPadAxis(PadAxis::LeftTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  devices.setPadAxis(PadAxis::RightTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

}  // namespace host::window
