#include "host/window/GameWindow.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <stb_image_write.h>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerRouter.h"
#include "host/window/FrameRenderer.h"
#include "host/window/Gl.h"

namespace host::window {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMaxStep = 0.1;          // seconds: a stall does not become one huge jump
constexpr double kFrameCap = 1.0 / 60.0;  // seconds: the shortest frame when vsync does not hold us back
using engine::kMouseFinger;  // the one finger a mouse has

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

GameWindow::GameWindow(const WindowOptions& options) : options_(options) {
  const bool offscreen = !options.screenshot.empty();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // No multisampling: it triples the frame cost on software renderers and the UI does not need it.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow("krv", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, options.width, options.height, flags);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    const std::string why = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    throw std::runtime_error("cannot open an OpenGL 3.3 window" + (why.empty() ? std::string() : ": " + why));
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);
  SDL_StopTextInput();  // keys are keys: no input method composing text on top of the game
  renderer_ = std::make_unique<FrameRenderer>();
  if (options.fullscreen && !offscreen) toggleFullscreen();
}

GameWindow::~GameWindow() {
  if (context_) SDL_GL_MakeCurrent(window_, context_);
  renderer_.reset();  // GL objects go while their context is still there
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

engine::Vec2 GameWindow::framebufferSize() const {
  if (offscreen_.x > 0) return offscreen_;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

engine::Vec2 GameWindow::normalised(int x, int y) const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(x) / static_cast<float>(std::max(w, 1)),
          1.f - static_cast<float>(y) / static_cast<float>(std::max(h, 1))};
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

void GameWindow::followCapture(engine::Engine& engine) {
  const bool want = engine.service<engine::Input>().pointerCaptured();
  if (want == captured_) return;
  // Captured, the mouse stops being a finger: a press it holds ends without a click.
  if (want) engine.service<engine::ui::PointerRouter>().fingerCancel(kMouseFinger);
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  captured_ = want;
}

bool GameWindow::pumpEvents(engine::Engine& engine) {
  followCapture(engine);
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(engine, ev);
  // A binding run by a click may have asked for the pointer already.
  followCapture(engine);
  gamepads_.poll(engine.service<engine::Input>().devices());
  return !closing_;
}

int GameWindow::fingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool make) {
  for (const FingerSlot& f : fingers_)
    if (f.touch == touch && f.finger == finger) return f.id;
  if (!make) return -1;
  // SDL's finger ids are arbitrary 64-bit numbers; the router gets the smallest free one from 1.
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const FingerSlot& f) { return f.id == id; })) ++id;
  fingers_.push_back({touch, finger, id});
  return id;
}

void GameWindow::handle(engine::Engine& engine, const SDL_Event& ev) {
  engine::InputDevices& devices = engine.service<engine::Input>().devices();
  engine::ui::PointerRouter& router = engine.service<engine::ui::PointerRouter>();
  const engine::Vec2 fb = framebufferSize();
  switch (ev.type) {
    case SDL_QUIT: closing_ = true; break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) closing_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (ev.key.repeat) break;
      const bool down = ev.type == SDL_KEYDOWN;
      if (ev.key.keysym.scancode == SDL_SCANCODE_F11 && down) toggleFullscreen();
      engine::Key k = keyFromScancode(ev.key.keysym.scancode);
      if (k != engine::Key::None) devices.setKey(k, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger
      const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      const Uint8 b = ev.button.button;
      if (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT && b != SDL_BUTTON_MIDDLE) break;
      devices.setMouseButton(b == SDL_BUTTON_RIGHT    ? engine::MouseButton::Right
                             : b == SDL_BUTTON_MIDDLE ? engine::MouseButton::Middle
                                                      : engine::MouseButton::Left,
                             down);
      if (b != SDL_BUTTON_LEFT || captured_) break;
      const engine::Vec2 n = normalised(ev.button.x, ev.button.y);
      if (down) router.fingerDown(kMouseFinger, n, fb);
      else router.fingerUp(kMouseFinger, n, fb);
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      devices.addMouseDelta({static_cast<float>(ev.motion.xrel), static_cast<float>(-ev.motion.yrel)});
      if (!captured_) router.fingerMove(kMouseFinger, normalised(ev.motion.x, ev.motion.y), fb);
      break;
    case SDL_MOUSEWHEEL:
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
      devices.addScroll(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.preciseY : ev.wheel.preciseY);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // SDL's copy of the mouse
      // Fingers arrive normalised to the window, from its top-left corner.
      const engine::Vec2 n{ev.tfinger.x, 1.f - ev.tfinger.y};
      const int id = fingerSlot(ev.tfinger.touchId, ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
      if (id < 0) break;  // a finger that went down before the window saw it
      if (ev.type == SDL_FINGERDOWN) router.fingerDown(id, n, fb);
      else if (ev.type == SDL_FINGERMOTION) router.fingerMove(id, n, fb);
      else {
        router.fingerUp(id, n, fb);
        std::erase_if(fingers_, [id](const FingerSlot& f) { return f.id == id; });
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: gamepads_.added(ev.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: gamepads_.removed(ev.cdevice.which); break;
    default: break;
  }
}

void GameWindow::showFrame(engine::Engine& engine, double dt) {
  const Clock::time_point start = Clock::now();
  pumpEvents(engine);
  step(engine, dt);
  const engine::Vec2 fb = framebufferSize();
  if (fb.x >= 1 && fb.y >= 1) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer_->draw(engine, fb);
    SDL_GL_SwapWindow(window_);
  }
  stats_.add(seconds(Clock::now() - start), dt);
}

void GameWindow::play(engine::Engine& engine) {
  const auto cap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameCap));
  Clock::time_point previous = Clock::now(), deadline = previous;
  bool first = true;
  int frames = 0;
  while (!engine.device().quitRequested() && (options_.frames < 0 || frames < options_.frames)) {
    const Clock::time_point start = Clock::now();
    const double interval = first ? 0.0 : seconds(start - previous);
    if (!pumpEvents(engine)) break;
    step(engine, first ? kFrameCap : std::min(interval, kMaxStep));
    engine::Vec2 fb = framebufferSize();
    double work = 0;
    if (fb.x >= 1 && fb.y >= 1) {  // a minimised window has no pixels to draw
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      renderer_->draw(engine, fb);
      // Measured, a frame's work ends when its pixels are done, not when vsync lets the swap go.
      if (options_.stats) glFinish();
      work = seconds(Clock::now() - start);
      SDL_GL_SwapWindow(window_);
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
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  // The desktop's own mode: no mode switch, and back to the same windowed place and size.
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace host::window
