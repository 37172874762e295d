#include "host/window/SdlSession.h"

namespace host::window {

SdlSession::SdlSession() {
  // The mouse is finger 0 and fingers are fingers: neither is copied into the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // As a plain desktop window: the screensaver may run, the compositor stays on, and Ctrl+C
  // ends the process as it always did.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The displays the environment names, X first as SDL prefers, and nothing else: no drawing
  // straight onto a console's GPU (SDL_VIDEODRIVER still decides when it is set).
  const char* x = SDL_getenv("DISPLAY");
  const char* wl = SDL_getenv("WAYLAND_DISPLAY");
  const bool hasX = x && *x, hasWayland = wl && *wl;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX && hasWayland ? "x11,wayland" : hasWayland ? "wayland" : "x11");
  ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  controllers = ok && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlSession::~SdlSession() {
  // Address-sanitizer builds leave SDL (and with it the GL driver) loaded at the end: quitting
  // unloads the driver, and the leak checker then reports the driver's own globals as leaks
  // from an unknown module. The process ends right after either way.
#if !defined(__SANITIZE_ADDRESS__)
  if (ok) SDL_Quit();
#endif
}

}  // namespace host::window

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL opens for the input method and the screensaver, keeps its own buffers
// until the process ends, whether or not SDL quits: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
