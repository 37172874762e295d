#pragma once
// SDL's video (and, where the system has it, game-controller) subsystem for the length of a
// scope. Address-sanitizer builds leave SDL (and with it the GL driver) loaded at the end:
// quitting unloads the driver, and the leak checker then reports the driver's own globals as
// leaks from an unknown module. The process ends right after either way.
#include <SDL.h>

namespace host::window {

struct SdlSession {
  bool ok = false;
  bool controllers = false;  ///< gamepads can be opened (no udev in some containers)

  SdlSession() {
    // The mouse is finger 0 and fingers are fingers: neither is copied into the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // As a plain desktop window: the screensaver may run, the compositor stays on, and
    // Ctrl+C ends the process as it always did.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A display or nothing: no drawing straight onto a console's GPU (SDL_VIDEODRIVER still decides).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    controllers = ok && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() {
#if !defined(__SANITIZE_ADDRESS__)
    if (ok) SDL_Quit();
#endif
  }
};

}  // namespace host::window
