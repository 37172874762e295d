/*
 * Starts one private X server for the whole test process and gives tests an SDL video session and
 * an OpenGL 3.3 core context on it. The first call to any of the three entry points that use the
 * server launches it, and they all share that one instance; video, window and context are added
 * only when asked for. Failure shows as an empty display name, false or a null window, so a caller
 * can tell that no display is available. Pixels are read back from whichever framebuffer is bound,
 * which glContext leaves set to the shared one.
 */
#include "tests/host/window/TestDisplay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/window/Gl.h"
#include "host/window/SdlSession.h"

namespace krvtest {

namespace {

bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry be looked at too; for "/bin" end is 4, start becomes 5 and the
  // loop stops.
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
  std::unique_ptr<host::window::SdlSession> sdl;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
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
      // _exit skips the exit handlers and buffered output copied from the parent by fork.
      _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the server exits without writing a number.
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
    // The environment has to be set before SDL starts its video, which sdlVideo does only after
    // this constructor has returned.
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  // Teardown runs from the context down to the server, since the SDL objects need a live display
  // connection; waitpid then reaps the child.
  ~Xvfb() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    sdl.reset();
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

bool sdlVideo() {
  Xvfb& x = server();
  if (x.display.empty()) return false;
  // A session that failed to start is kept, so later calls return the same false without another
  // try.
  if (!x.sdl) x.sdl = std::make_unique<host::window::SdlSession>();
  return x.sdl->ok;
}

SDL_Window* glContext(int width, int height) {
  Xvfb& x = server();
  if (!sdlVideo()) return nullptr;
  if (!x.window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    x.window = SDL_CreateWindow("krv tests", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!x.window) return nullptr;
    x.context = SDL_GL_CreateContext(x.window);
    if (!x.context) return nullptr;
  }
  // A test may have made a window of its own current since.
  if (SDL_GL_MakeCurrent(x.window, x.context) != 0) return nullptr;
  // Tests draw into a framebuffer object: a hidden window's own pixels are not guaranteed.
  if (!x.fbo) {
    glGenFramebuffers(1, &x.fbo);
    glGenRenderbuffers(1, &x.color);
    glGenRenderbuffers(1, &x.depth);
  }
  // Storage is allocated anew on each call, so the size may change between tests while the window
  // keeps its first size.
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
  // Rows must be packed tightly: at width 3 a row is 12 bytes, and an alignment of 8 would pad it
  // to 16 and overrun the string.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL reads from the bottom row up; tests think in rows from the top like the PNGs.
  const size_t row = static_cast<size_t>(width) * 4;
  // With height 5, rows 0 and 1 trade places with 4 and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgba.begin() + static_cast<long>(y * row), rgba.begin() + static_cast<long>((y + 1) * row),
                     rgba.begin() + static_cast<long>((height - 1 - y) * row));
  return rgba;
}

}  // namespace krvtest
