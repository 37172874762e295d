#pragma once
// The game in an SDL window with an OpenGL 3.3 core context: the frame loop, the window's
// input, fullscreen, the frame cap; or, without showing a window, a few frames rendered into
// a picture.
//
// Input: SDL's events become the engine's neutral ones between frames. Touchscreen fingers
// and the mouse's left button (finger 0, on screens without touch as on those with it) go to
// the engine's pointer router; keys, mouse buttons, movement and wheel, and gamepads (SDL's
// game-controller mapping) go to the input layer's devices. SDL's own copies of one into the
// other (mouse events made from touches, touches made from the mouse) are ignored. While the
// game captures the pointer (Input::setPointerCaptured) the window is in relative mouse mode
// and the mouse is no finger.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "host/window/DeviceInput.h"
#include "host/window/FrameStats.h"
#include "host/window/WindowOptions.h"

namespace host::window {

class FrameRenderer;

class GameWindow {
 public:
  /// Opens the window (hidden for a screenshot) with a GL 3.3 core context; throws
  /// std::runtime_error when the display cannot give one. SDL's video must be initialised.
  explicit GameWindow(const WindowOptions& options);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Plays until the window closes, the game quits or the frame budget runs out.
  void play(engine::Engine& engine);
  /// Renders `options.frames` frames at a fixed 1/60 s into an offscreen picture of the
  /// options' size and writes it as a PNG; false with a message on failure.
  bool screenshot(engine::Engine& engine, std::string& error);

  /// Runs one frame of the game at `dt` seconds without drawing (scripts run through this).
  void step(engine::Engine& engine, double dt);
  /// One frame of the game at `dt` seconds as play() runs it, without its pacing: the window's
  /// events, the frame, its picture drawn and shown (`--watch` runs a script's frames so).
  void showFrame(engine::Engine& engine, double dt);
  /// Takes every waiting SDL event into `engine` (what a played frame does first), and
  /// follows the game's pointer capture. False once the window was asked to close.
  bool pumpEvents(engine::Engine& engine);
  /// The window's own handling of one event.
  void handle(engine::Engine& engine, const SDL_Event& event);

  const FrameStats& stats() const { return stats_; }
  SDL_Window* sdlWindow() const { return window_; }
  /// Pixels of what is drawn into: the window's framebuffer, or the screenshot's.
  engine::Vec2 framebufferSize() const;

 private:
  void toggleFullscreen();
  void followCapture(engine::Engine& engine);
  engine::Vec2 normalised(int x, int y) const;
  int fingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool make);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<FrameRenderer> renderer_;
  Gamepads gamepads_;
  FrameStats stats_;
  engine::Vec2 offscreen_{0.f};  // pixels of the screenshot's framebuffer; 0: the window's own
  bool closing_ = false;
  bool captured_ = false;  // relative mouse mode is on
  struct FingerSlot {
    SDL_TouchID touch;
    SDL_FingerID finger;
    int id;  // the router's finger id: 1 and up (0 is the mouse)
  };
  std::vector<FingerSlot> fingers_;
};

}  // namespace host::window
