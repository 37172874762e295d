#include "host/window/GameWindow.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <stb_image_write.h>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerRouter.h"
#include "host/window/DeviceInput.h"
#include "host/window/FrameRenderer.h"
#include "host/window/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace host::window {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMaxStep = 0.1;          // seconds: a stall does not become one huge jump
constexpr double kFrameCap = 1.0 / 60.0;  // seconds: the shortest frame when vsync does not hold us back

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

GameWindow* self(GLFWwindow* w) { return static_cast<GameWindow*>(glfwGetWindowUserPointer(w)); }

}  // namespace

GameWindow::GameWindow(const WindowOptions& options) : options_(options) {
  const bool offscreen = !options.screenshot.empty();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  // No multisampling: it triples the frame cost on software renderers and the UI does not need it.
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_VISIBLE, offscreen ? GLFW_FALSE : GLFW_TRUE);
  window_ = glfwCreateWindow(options.width, options.height, "krv", nullptr, nullptr);
  if (!window_) {
    const char* why = nullptr;
    glfwGetError(&why);
    throw std::runtime_error(std::string("cannot open an OpenGL 3.3 window") + (why ? std::string(": ") + why : ""));
  }
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(1);
  glfwSetWindowUserPointer(window_, this);
  glfwSetKeyCallback(window_, &GameWindow::onKey);
  glfwSetMouseButtonCallback(window_, &GameWindow::onMouseButton);
  glfwSetCursorPosCallback(window_, &GameWindow::onCursor);
  glfwSetScrollCallback(window_, &GameWindow::onScroll);
  renderer_ = std::make_unique<FrameRenderer>();
  if (options.fullscreen && !offscreen) toggleFullscreen();
}

GameWindow::~GameWindow() {
  renderer_.reset();  // GL objects go while their context is still there
  if (window_) glfwDestroyWindow(window_);
}

engine::Vec2 GameWindow::framebufferSize() const {
  if (offscreen_.x > 0) return offscreen_;
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

engine::Vec2 GameWindow::normalisedCursor(double x, double y) const {
  int w = 1, h = 1;
  glfwGetWindowSize(window_, &w, &h);
  return {static_cast<float>(x / std::max(w, 1)), static_cast<float>(1.0 - y / std::max(h, 1))};
}

void GameWindow::step(engine::Engine& engine, double dt) {
  engine::Vec2 fb = framebufferSize();
  if (fb.x >= 1 && fb.y >= 1) engine.sharedValues<engine::ui::Canvas::Shared>().screenSize = fb;
  try {
    engine.step(dt);
  } catch (const std::exception& e) {
    // The engine has logged it; the player sees it too, and the window stays up.
    renderer_->ui().setMessage(std::string("scene load failed: ") + e.what());
  }
}

void GameWindow::play(engine::Engine& engine) {
  engine_ = &engine;
  const auto cap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameCap));
  Clock::time_point previous = Clock::now(), deadline = previous;
  bool first = true;
  int frames = 0;
  while (!glfwWindowShouldClose(window_) && !engine.device().quitRequested() &&
         (options_.frames < 0 || frames < options_.frames)) {
    const Clock::time_point start = Clock::now();
    const double interval = first ? 0.0 : seconds(start - previous);
    glfwPollEvents();
    pollGamepad(engine.service<engine::Input>().devices());
    step(engine, first ? kFrameCap : std::min(interval, kMaxStep));
    engine::Vec2 fb = framebufferSize();
    double work = 0;
    if (fb.x >= 1 && fb.y >= 1) {  // a minimised window has no pixels to draw
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      renderer_->draw(engine, fb);
      // Measured, a frame's work ends when its pixels are done, not when vsync lets the swap go.
      if (options_.stats) glFinish();
      work = seconds(Clock::now() - start);
      glfwSwapBuffers(window_);
    } else {
      work = seconds(Clock::now() - start);
    }
    stats_.add(work, interval);
    previous = start;
    first = false;
    ++frames;
    // Without vsync (a virtual display, a driver that ignores it) the cap keeps us at 60, on a
    // steady timeline; a frame that ran late starts the timeline again instead of rushing.
    deadline += cap;
    const Clock::time_point now = Clock::now();
    if (deadline < now) deadline = now;
    else std::this_thread::sleep_until(deadline);
  }
  engine_ = nullptr;
}

bool GameWindow::screenshot(engine::Engine& engine, std::string& error) {
  const int w = options_.width, h = options_.height;
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) error = "the offscreen framebuffer is incomplete";
  offscreen_ = {static_cast<float>(w), static_cast<float>(h)};
  for (int i = 0; ok && i < options_.frames; ++i) {
    const Clock::time_point start = Clock::now();
    step(engine, kFrameCap);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    renderer_->draw(engine, offscreen_);
    glFinish();
    stats_.add(seconds(Clock::now() - start), kFrameCap);
  }
  if (ok) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen has no transparency
    // GL reads bottom-up; a PNG starts at the top.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(options_.screenshot.c_str(), w, h, 4, rgba.data(), w * 4)) {
      error = "cannot write " + options_.screenshot;
      ok = false;
    }
    stbi_flip_vertically_on_write(0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(2, rb);
  glDeleteFramebuffers(1, &fbo);
  offscreen_ = {0.f, 0.f};
  return ok;
}

void GameWindow::toggleFullscreen() {
  if (glfwGetWindowMonitor(window_)) {
    glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_, GLFW_DONT_CARE);
    return;
  }
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!mode) return;
  glfwGetWindowPos(window_, &windowedX_, &windowedY_);
  glfwGetWindowSize(window_, &windowedW_, &windowedH_);
  glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

void GameWindow::onKey(GLFWwindow* w, int key, int, int action, int) {
  GameWindow* g = self(w);
  if (!g || !g->engine_ || action == GLFW_REPEAT) return;
  if (key == GLFW_KEY_F11 && action == GLFW_PRESS) g->toggleFullscreen();
  engine::Key k = keyFromGlfw(key);
  if (k != engine::Key::None) g->engine_->service<engine::Input>().devices().setKey(k, action == GLFW_PRESS);
}

void GameWindow::onMouseButton(GLFWwindow* w, int button, int action, int) {
  GameWindow* g = self(w);
  if (!g || !g->engine_) return;
  engine::Engine& engine = *g->engine_;
  engine::MouseButton b = button == GLFW_MOUSE_BUTTON_RIGHT    ? engine::MouseButton::Right
                          : button == GLFW_MOUSE_BUTTON_MIDDLE ? engine::MouseButton::Middle
                                                               : engine::MouseButton::Left;
  if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
  engine.service<engine::Input>().devices().setMouseButton(b, action == GLFW_PRESS);
  if (b != engine::MouseButton::Left) return;
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  auto& router = engine.service<engine::ui::PointerRouter>();
  if (action == GLFW_PRESS) router.fingerDown(0, g->normalisedCursor(x, y), g->framebufferSize());
  else router.fingerUp(0, g->normalisedCursor(x, y), g->framebufferSize());
}

void GameWindow::onCursor(GLFWwindow* w, double x, double y) {
  GameWindow* g = self(w);
  if (!g || !g->engine_) return;
  if (g->haveCursor_)
    g->engine_->service<engine::Input>().devices().addMouseDelta(
        {static_cast<float>(x - g->lastCursorX_), static_cast<float>(g->lastCursorY_ - y)});
  g->lastCursorX_ = x;
  g->lastCursorY_ = y;
  g->haveCursor_ = true;
  g->engine_->service<engine::ui::PointerRouter>().fingerMove(0, g->normalisedCursor(x, y), g->framebufferSize());
}

void GameWindow::onScroll(GLFWwindow* w, double, double dy) {
  GameWindow* g = self(w);
  if (g && g->engine_) g->engine_->service<engine::Input>().devices().addScroll(static_cast<float>(dy));
}

}  // namespace host::window
