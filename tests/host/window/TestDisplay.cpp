#include "tests/host/window/TestDisplay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/window/Gl.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace krvtest {

namespace {

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    if (std::filesystem::exists(std::filesystem::path(p.substr(start, end - start)) / program)) return true;
    start = end + 1;
  }
  return false;
}

struct Xvfb {
  pid_t pid = -1;
  std::string display;
  GLFWwindow* window = nullptr;
  GLuint fbo = 0, color = 0, depth = 0;

  Xvfb() {
    if (!onPath("Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1536x24", "-nolisten", "tcp", nullptr};
    // The server goes with the test process however that ends (a crash runs no destructor),
    // and it holds none of the test's output, so the test runner never waits on it.
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      close(fds[0]);
      execvp("Xvfb", const_cast<char**>(argv));
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      pid = -1;
      return;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (number.empty()) return;
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  ~Xvfb() {
    if (window) glfwDestroyWindow(window);
#if !defined(__SANITIZE_ADDRESS__)  // as host/window/GlfwSession.h explains
    if (window) glfwTerminate();
#endif
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

Xvfb& server() {
  static Xvfb x;
  return x;
}

}  // namespace

const std::string& testDisplay() { return server().display; }

GLFWwindow* glContext(int width, int height) {
  Xvfb& x = server();
  if (x.display.empty()) return nullptr;
  if (!x.window) {
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    x.window = glfwCreateWindow(width, height, "krv tests", nullptr, nullptr);
    if (!x.window) return nullptr;
    glfwMakeContextCurrent(x.window);
  }
  // Tests draw into a framebuffer object: a hidden window's own pixels are not guaranteed.
  if (!x.fbo) {
    glGenFramebuffers(1, &x.fbo);
    glGenRenderbuffers(1, &x.color);
    glGenRenderbuffers(1, &x.depth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, x.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, x.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, x.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, x.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, x.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
  glViewport(0, 0, width, height);
  return x.window;
}

std::string readPixels(int width, int height) {
  std::string rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, '\0');
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL reads from the bottom row up; tests think in rows from the top like the PNGs.
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgba.begin() + static_cast<long>(y * row), rgba.begin() + static_cast<long>((y + 1) * row),
                     rgba.begin() + static_cast<long>((height - 1 - y) * row));
  return rgba;
}

}  // namespace krvtest
