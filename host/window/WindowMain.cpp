#include "host/window/WindowMain.h"

#include <cstdlib>
#include <iostream>

#include "host/window/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace host::window {

int windowMain(const std::vector<std::string>& args) {
  (void)args;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) {
    std::cerr << "krv: no display to open a window on; run a scenario headless with krv sim SCRIPT\n";
    return 2;
  }
  if (!glfwInit()) {
    std::cerr << "krv: cannot open a window on this display; run a scenario headless with krv sim SCRIPT\n";
    return 2;
  }
  glfwTerminate();
  return 0;
}

}  // namespace host::window
