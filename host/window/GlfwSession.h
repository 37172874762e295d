#pragma once
// GLFW for the length of a scope. Address-sanitizer builds leave the library (and with it the
// GL driver) loaded at the end: terminating unloads the driver, and the leak checker then
// reports the driver's own globals as leaks from an unknown module. The process ends right
// after either way.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace host::window {

struct GlfwSession {
  bool ok = glfwInit() == GLFW_TRUE;
  GlfwSession() = default;
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;
  ~GlfwSession() {
#if !defined(__SANITIZE_ADDRESS__)
    if (ok) glfwTerminate();
#endif
  }
};

}  // namespace host::window
