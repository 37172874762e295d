#pragma once
// SDL's video (and, where the system has it, game-controller) subsystem for the length of a
// scope, set up as a plain desktop window expects.
#include <SDL.h>

namespace host::window {

struct SdlSession {
  bool ok = false;
  bool controllers = false;  ///< gamepads can be opened (no udev in some containers)

  SdlSession();
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

}  // namespace host::window
