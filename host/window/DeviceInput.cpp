#include "host/window/DeviceInput.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace host::window {

using engine::Key;

Key keyFromGlfw(int k) {
  auto offset = [](Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); };
  if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return offset(Key::A, k - GLFW_KEY_A);
  if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9) return offset(Key::Digit0, k - GLFW_KEY_0);
  if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) return offset(Key::F1, k - GLFW_KEY_F1);
  switch (k) {
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_LEFT_SHIFT: return Key::LeftShift;
    case GLFW_KEY_RIGHT_SHIFT: return Key::RightShift;
    case GLFW_KEY_LEFT_CONTROL: return Key::LeftCtrl;
    case GLFW_KEY_RIGHT_CONTROL: return Key::RightCtrl;
    case GLFW_KEY_LEFT_ALT: return Key::LeftAlt;
    case GLFW_KEY_RIGHT_ALT: return Key::RightAlt;
    case GLFW_KEY_MINUS: return Key::Minus;
    case GLFW_KEY_EQUAL: return Key::Equals;
    case GLFW_KEY_LEFT_BRACKET: return Key::LeftBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::RightBracket;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_APOSTROPHE: return Key::Quote;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_PERIOD: return Key::Period;
    case GLFW_KEY_SLASH: return Key::Slash;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_GRAVE_ACCENT: return Key::Backquote;
    default: return Key::None;
  }
}

void pollGamepad(engine::InputDevices& devices) {
  using engine::PadAxis;
  using engine::PadButton;
  GLFWgamepadstate state;
  int pad = -1;
  for (int j = GLFW_JOYSTICK_1; j <= GLFW_JOYSTICK_LAST && pad < 0; ++j)
    if (glfwJoystickIsGamepad(j) && glfwGetGamepadState(j, &state)) pad = j;
  if (pad < 0) {
    if (devices.padConnected()) {
      // Let go of everything so nothing stays held after the pad is unplugged.
      for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) devices.setPadButton(static_cast<PadButton>(b), false);
      for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a) devices.setPadAxis(static_cast<PadAxis>(a), 0.f);
      devices.setPadConnected(false);
    }
    return;
  }
  devices.setPadConnected(true);
  static constexpr std::pair<int, PadButton> buttons[] = {
      {GLFW_GAMEPAD_BUTTON_A, PadButton::A},
      {GLFW_GAMEPAD_BUTTON_B, PadButton::B},
      {GLFW_GAMEPAD_BUTTON_X, PadButton::X},
      {GLFW_GAMEPAD_BUTTON_Y, PadButton::Y},
      {GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, PadButton::LeftBumper},
      {GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER, PadButton::RightBumper},
      {GLFW_GAMEPAD_BUTTON_BACK, PadButton::Back},
      {GLFW_GAMEPAD_BUTTON_START, PadButton::Start},
      {GLFW_GAMEPAD_BUTTON_GUIDE, PadButton::Guide},
      {GLFW_GAMEPAD_BUTTON_LEFT_THUMB, PadButton::LeftStick},
      {GLFW_GAMEPAD_BUTTON_RIGHT_THUMB, PadButton::RightStick},
      {GLFW_GAMEPAD_BUTTON_DPAD_UP, PadButton::DpadUp},
      {GLFW_GAMEPAD_BUTTON_DPAD_DOWN, PadButton::DpadDown},
      {GLFW_GAMEPAD_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
      {GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
  };
  for (auto [glfw, b] : buttons) devices.setPadButton(b, state.buttons[glfw] == GLFW_PRESS);
  // GLFW's sticks point down for +y and its triggers rest at -1.
  devices.setPadAxis(PadAxis::LeftStickX, state.axes[GLFW_GAMEPAD_AXIS_LEFT_X]);
  devices.setPadAxis(PadAxis::LeftStickY, -state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y]);
  devices.setPadAxis(PadAxis::RightStickX, state.axes[GLFW_GAMEPAD_AXIS_RIGHT_X]);
  devices.setPadAxis(PadAxis::RightStickY, -state.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y]);
  devices.setPadAxis(PadAxis::LeftTrigger, (state.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1.f) * 0.5f);
  devices.setPadAxis(PadAxis::RightTrigger, (state.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1.f) * 0.5f);
}

}  // namespace host::window
