#pragma once
// The X display the window tests draw on: a private Xvfb started once for the test binary
// (race-free through -displayfd) with Mesa's software renderer, so the tests run the same on
// a desktop, in CI and over ssh.
#include <string>

struct SDL_Window;

namespace krvtest {

/// ":N" of the private display, or "" when Xvfb is not installed (tests then skip with the reason).
const std::string& testDisplay();

/// SDL's video on the test display, started once; false without a display.
bool sdlVideo();

/// A current OpenGL 3.3 core context (a hidden window, made once) on the test display, with a
/// `width`×`height` framebuffer object (RGBA8, depth and stencil) bound for drawing and
/// reading; the viewport covers it. Null without a display.
SDL_Window* glContext(int width, int height);

/// Reads the framebuffer back: RGBA rows from the top, `width`×`height`×4 bytes.
std::string readPixels(int width, int height);

}  // namespace krvtest

/// Skips the current test when there is no display to draw on.
#define KRV_NEED_DISPLAY()                                                         \
  do {                                                                             \
    if (krvtest::testDisplay().empty()) GTEST_SKIP() << "Xvfb is not installed";  \
  } while (0)
