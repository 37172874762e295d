#pragma once
// The game in a GLFW window: the frame loop, the window's input, fullscreen, the frame cap;
// or, without showing a window, a few frames rendered into a picture.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "host/window/FrameStats.h"
#include "host/window/WindowOptions.h"

struct GLFWwindow;

namespace host::window {

class FrameRenderer;

class GameWindow {
 public:
  /// Opens the window (hidden for a screenshot) with a GL 3.3 core context; throws
  /// std::runtime_error when the display cannot give one.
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
  const FrameStats& stats() const { return stats_; }

 private:
  void toggleFullscreen();
  engine::Vec2 framebufferSize() const;
  engine::Vec2 normalisedCursor(double x, double y) const;
  static void onKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void onMouseButton(GLFWwindow* w, int button, int action, int mods);
  static void onCursor(GLFWwindow* w, double x, double y);
  static void onScroll(GLFWwindow* w, double dx, double dy);

  WindowOptions options_;
  GLFWwindow* window_ = nullptr;
  std::unique_ptr<FrameRenderer> renderer_;
  engine::Engine* engine_ = nullptr;  // while playing, for the callbacks
  FrameStats stats_;
  engine::Vec2 offscreen_{0.f};  // pixels of the screenshot's framebuffer; 0: the window's own
  double lastCursorX_ = 0, lastCursorY_ = 0;
  bool haveCursor_ = false;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

}  // namespace host::window
