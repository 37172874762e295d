#pragma once
// The touch-control layer: named virtual buttons (held, went down this frame, went up this
// frame) and axes (processed and raw), fed by keyboard, mouse, gamepad, on-screen touch
// controls and scripts, as content/settings/input.json binds them. It runs in the input phase,
// so everything the frame's components read was decided before the first Update.
//
//   { "inputs": [
//       { "name": "Jump", "positive": ["key:space", "pad:A", "touch:Jump"] },
//       { "name": "Horizontal", "positive": ["key:d"], "negative": ["key:a"],
//         "gravity": 3, "sensitivity": 3, "dead": 0.001, "snap": true },
//       { "name": "Horizontal", "axis": "pad:Left Stick X", "dead": 0.19 },
//       { "name": "Mouse X", "axis": "mouse:X", "sensitivity": 0.1 } ] }
//
// Sources: key:<name>, mouse:<left|right|middle|X|Y|Scroll Wheel>, pad:<button or axis>,
// touch:<on-screen control>. Several entries may share a name: the name is held when any
// entry's positive source is, and its axis is the entry value farthest from 0.
// Button entries move their axis towards -1/0/1 at `sensitivity` per second and fall back at
// `gravity` per second (both in units per second of real time); analog entries scale by
// `sensitivity` after the dead zone. Raw axes skip the smoothing and the sensitivity.
// A name nobody binds reads as not pressed and 0.
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputDevices.h"

namespace engine {

class TouchControl;

class Input : public System {
 public:
  static constexpr int kOrder = 0;

  explicit Input(Engine& engine);
  ~Input() override;
  void run(Engine& engine, Phase phase) override;
  void sceneUnloading(Engine& engine) override;

  /// Where the host puts the raw device state between frames.
  InputDevices& devices() { return devices_; }

  bool button(std::string_view name) const;
  bool buttonDown(std::string_view name) const;
  bool buttonUp(std::string_view name) const;
  float axis(std::string_view name) const;
  float axisRaw(std::string_view name) const;

  /// A held source that a script (or a test) controls, for any name.
  void setScriptButton(std::string_view name, bool held);
  /// A script value for both the processed and the raw axis of a name; 0 hands it back to the devices.
  void setScriptAxis(std::string_view name, float value);

  /// How far the mouse's movement reaches the mouse:X and mouse:Y sources, raw ones included: the
  /// player's mouse speed (1 as the device reports it; the wheel is not scaled). A value that is
  /// not a positive number is refused.
  void setMouseSpeed(float factor);
  float mouseSpeed() const { return mouseSpeed_; }

  // ---- the mouse pointer ----
  /// The game asks for the pointer (mouse look while playing) or lets it go (every panel and
  /// menu); the window host obeys between frames. Captured, the pointer is hidden and held in
  /// the window (relative mouse mode), the mouse is no finger, and its movement reaches the
  /// mouse:X and mouse:Y sources as the pixels moved since the last frame (y up); its buttons
  /// stay mouse:left/right/middle. Free (the default), the left button is finger 0 for the UI
  /// and the on-screen controls. Every scene starts with the pointer free: a scene that wants
  /// it asks again. Headless nothing changes but the flag.
  void setPointerCaptured(bool on) { pointerCaptured_ = on; }
  bool pointerCaptured() const { return pointerCaptured_; }

  /// Where the bindings come from (under content/), as messages name it.
  static constexpr const char* kSettingsFile = "settings/input.json";
  /// Replaces the bindings with those of an input.json document; each problem is logged as
  /// `settings/input.json: /inputs/3/positive/1 (Fire): unknown key "spcae"` and the entry or
  /// source at fault is left out.
  void configure(const Json& settings);
  /// Whether the bindings name the on-screen control source touch:<name>.
  bool bindsTouchSource(std::string_view name) const;

  // ---- for on-screen controls ----
  /// The slot of source touch:<name>, made on first use.
  int touchSlot(std::string_view name);
  /// Called by controls in their per-frame feed: the slot reads the value farthest from 0 it is given.
  void feedTouch(int slot, float value, bool held, bool pressedThisFrame);
  void addControl(TouchControl& c);
  void removeControl(TouchControl& c);
  /// The control holding a finger, or null.
  TouchControl* captureOf(int touchId) const;

 private:
  enum class SourceKind : uint8_t { Key, MouseButton, MouseAxis, PadButton, PadAxis, Touch };
  struct Source {
    SourceKind kind;
    int index;
  };
  struct Binding {
    int name = 0;
    std::vector<Source> positive, negative;
    bool analog = false;
    Source axis{SourceKind::Key, 0};
    float gravity = 1000, sensitivity = 1000, dead = 0.001f;  // units per second; dead zone 0..1
    bool snap = false, invert = false;
    float value = 0;  // the smoothed value of a button entry
  };
  struct Virtual {
    std::string name;
    bool held = false, down = false, up = false;
    float axis = 0, raw = 0;
    bool scriptHeld = false, scriptPressed = false, pressed = false, wasHeld = false;
    float scriptAxis = 0;
  };
  struct TouchSlot {
    std::string name;
    float value = 0;
    bool held = false, pressed = false;
  };
  struct Capture {
    int touch;
    Ref<TouchControl> control;
  };

  const Virtual* find(std::string_view name) const;
  int virtualIndex(std::string_view name);
  /// False with the reason in `why` (when given) for a source text that names nothing.
  bool parseSource(std::string_view text, Source& out, std::string* why = nullptr);
  float value(const Source& s) const;
  bool held(const Source& s) const;
  bool pressed(const Source& s) const;
  void dispatchTouches();
  TouchControl* controlAt(Vec2 position);

  Engine& engine_;
  InputDevices devices_;
  std::vector<Virtual> virtuals_;
  // Hashed, and searched by string_view without a copy: components ask for names every frame.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> index_;
  std::vector<Binding> bindings_;
  std::vector<TouchSlot> slots_;
  std::vector<TouchControl*> controls_;
  std::vector<Capture> captures_;
  bool pointerCaptured_ = false;
  float mouseSpeed_ = 1.f;
};

}  // namespace engine
