#pragma once
// What `krv` is asked to do in its window: play, or render a few frames into a PNG.
#include <string>
#include <vector>

namespace host::window {

struct WindowOptions {
  std::string dataDir;        ///< empty: the player's store (engine::defaultStorePath())
  std::string scene;          ///< empty: start at build index 0
  std::string script;         ///< script commands (as `krv sim` reads them) run before the first shown frame
  std::string screenshot;     ///< PNG to write; empty: play in a window
  int frames = -1;            ///< frames to run; -1: until the window closes (60 with --screenshot)
  int width = 1280;           ///< pixels
  int height = 720;           ///< pixels
  bool stats = false;         ///< print frame times when the window closes
  bool fullscreen = false;
  bool sound = true;          ///< --mute: no sound device is opened
  bool watch = false;         ///< --watch: the script's frames are drawn in the window as they run
};

/// Parses the arguments after the program name; false with a message on a bad one.
bool parseWindowArgs(const std::vector<std::string>& args, WindowOptions& options, std::string& error);

}  // namespace host::window
