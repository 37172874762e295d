#pragma once
// Raw state of the input devices, as the host feeds it between frames: keys, mouse, one
// gamepad, touches. The touch-control layer (Input) turns it into named virtual buttons and
// axes in the input phase of the next frame, then clears this frame's edges and deltas.
//
// Conventions the host keeps: mouse deltas and scroll are summed between frames (pixels and
// wheel notches, y up); gamepad sticks are -1..1 with +y up, triggers 0..1; touch positions
// are normalised screen coordinates, 0..1 from the bottom-left corner.
#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Enter, Escape, Tab, Backspace, Insert, Delete, Home, End, PageUp, PageDown,
  Up, Down, Left, Right,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash, Backquote,
  Count
};

enum class MouseButton : uint8_t { Left, Right, Middle, Count };
enum class MouseAxis : uint8_t { X, Y, ScrollWheel, Count };

enum class PadButton : uint8_t {
  A, B, X, Y, LeftBumper, RightBumper, Back, Start, Guide, LeftStick, RightStick,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class PadAxis : uint8_t {
  LeftStickX, LeftStickY, RightStickX, RightStickY, LeftTrigger, RightTrigger,
  DpadX, DpadY,  // from the d-pad buttons: right/up positive
  Count
};

/// Names as input.json writes them ("space", "left shift", "a", "f1"; "left" mouse button;
/// "Left Stick X", "Dpad Y" ...). Unknown names give false.
bool keyFromName(std::string_view name, Key& out);
bool mouseButtonFromName(std::string_view name, MouseButton& out);
bool mouseAxisFromName(std::string_view name, MouseAxis& out);
bool padButtonFromName(std::string_view name, PadButton& out);
bool padAxisFromName(std::string_view name, PadAxis& out);

enum class TouchPhase : uint8_t { Began, Moved, Ended };

struct TouchEvent {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.f};  ///< normalised screen coordinates, 0..1 from the bottom-left
};

/// The kind of device a player used: the controls card and the like speak of the one in hand.
enum class InputKind : uint8_t { None, Touch, KeyboardMouse, Gamepad };

/// The finger id hosts give the mouse's left button (the window host and `krv sim`'s tap alike);
/// touchscreen fingers are 1 and up.
inline constexpr int kMouseFinger = 0;
inline InputKind fingerKind(int id) { return id == kMouseFinger ? InputKind::KeyboardMouse : InputKind::Touch; }

struct Touch {
  int id = 0;
  Vec2 position{0.f};  ///< normalised screen coordinates, 0..1 from the bottom-left
};

class InputDevices {
 public:
  InputDevices();

  // ---- fed by the host ----
  void setKey(Key key, bool down);
  void setMouseButton(MouseButton b, bool down);
  /// Adds movement since the last call: pixels (y up) and wheel notches.
  void addMouseDelta(Vec2 pixels);
  void addScroll(float notches);
  void setPadConnected(bool on) { padConnected_ = on; }
  void setPadButton(PadButton b, bool down);
  /// Sticks -1..1 (+y up), triggers 0..1; values are clamped. The d-pad axes follow the buttons.
  void setPadAxis(PadAxis a, float value);
  void touchDown(int id, Vec2 position);
  void touchMove(int id, Vec2 position);
  void touchUp(int id);

  // ---- read by the touch-control layer ----
  bool key(Key k) const { return held_[slot(k)]; }
  /// Went down at least once since the last frame (a press and release between frames counts).
  bool keyPressed(Key k) const { return pressed_[slot(k)]; }
  bool mouseButton(MouseButton b) const { return held_[slot(b)]; }
  bool mouseButtonPressed(MouseButton b) const { return pressed_[slot(b)]; }
  float mouseAxis(MouseAxis a) const;
  bool padConnected() const { return padConnected_; }
  bool padButton(PadButton b) const { return held_[slot(b)]; }
  bool padButtonPressed(PadButton b) const { return pressed_[slot(b)]; }
  float padAxis(PadAxis a) const;
  /// This frame's touch events in the order they happened.
  const std::vector<TouchEvent>& touchEvents() const { return events_; }
  /// Fingers on the screen now.
  const std::vector<Touch>& touches() const { return touches_; }

  /// The device used last: a key or mouse button going down, the mouse moved or scrolled, a pad
  /// button going down or a stick or trigger pushed past half way, a finger down. None until then.
  InputKind lastUsed() const { return lastUsed_; }
  void noteUsed(InputKind kind) { lastUsed_ = kind; }

  /// Ends the frame for the devices: clears edges, mouse movement and touch events.
  void endFrame();

 private:
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  static constexpr size_t kMouse = kKeys;
  static constexpr size_t kPad = kMouse + static_cast<size_t>(MouseButton::Count);
  static constexpr size_t kSlots = kPad + static_cast<size_t>(PadButton::Count);
  static size_t slot(Key k) { return static_cast<size_t>(k); }
  static size_t slot(MouseButton b) { return kMouse + static_cast<size_t>(b); }
  static size_t slot(PadButton b) { return kPad + static_cast<size_t>(b); }
  void setSlot(size_t s, bool down);

  std::bitset<kSlots> held_, pressed_;
  Vec2 mouseDelta_{0.f};
  float scroll_ = 0;
  bool padConnected_ = false;
  InputKind lastUsed_ = InputKind::None;
  std::array<float, static_cast<size_t>(PadAxis::Count)> padAxes_{};
  std::vector<TouchEvent> events_;
  std::vector<Touch> touches_;
};

}  // namespace engine
