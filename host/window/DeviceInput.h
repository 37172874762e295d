#pragma once
// Keyboard and gamepads, from SDL's codes to the engine's raw device state.
#include <vector>

#include <SDL.h>

#include "engine/input/InputDevices.h"

namespace host::window {

/// The engine key at a physical key position (an SDL scancode, so WASD stays WASD on every
/// layout); Key::None for keys the game has no name for.
engine::Key keyFromScancode(SDL_Scancode scancode);

/// The gamepads SDL's game-controller mapping knows, opened as they are plugged in.
class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// SDL_CONTROLLERDEVICEADDED / REMOVED (SDL reports the ones already there at start too).
  void added(int deviceIndex);
  void removed(SDL_JoystickID instance);
  /// Copies the first open gamepad's buttons and axes into `devices`; with none, lets go of
  /// everything once and marks the pad disconnected.
  void poll(engine::InputDevices& devices) const;

 private:
  std::vector<SDL_GameController*> open_;
};

}  // namespace host::window
