// The `krv` executable: the game in a window, or `krv sim SCRIPT` headless.
#include <iostream>
#include <string>
#include <vector>

#include "host/sim/SimRunner.h"

#ifdef KRV_HAS_WINDOW
#include "host/window/WindowMain.h"
#endif

namespace {

// The caller picks the stream: requested help goes to standard output with status 0, a rejected
// command line to standard error with status 2.
void usage(std::ostream& o) {
  o << "usage:\n"
       "  krv [--data-dir DIR] [--scene NAME] [--script FILE [--watch]] [--fullscreen] [--mute] [--stats] [--frames N]\n"
       "                           play the game in a window (F11: fullscreen; the mouse is a finger,\n"
       "                           and so is each finger on a touchscreen); --watch draws the script's\n"
       "                           frames as they run\n"
       "  krv --screenshot FILE.png [--scene NAME] [--script FILE] [--frames N] [--size WxH]\n"
       "                           render N frames (default 60) offscreen and write a PNG\n"
       "  krv sim [--data-dir DIR] [--seed N] [--dt SECONDS] [--offline]\n"
       "          [--device desktop|handheld] [--memory MB] SCRIPT\n"
       "                           run a scenario script headless (see tests/ for examples)\n"
       "\n"
       "script fingers (docs/SIM.md): X Y are 0..1 from the bottom-left corner of the screen, y up\n"
       "  tap X Y                  a tap through the ad overlay and the UI hit test, as a finger's\n"
       "  touch down|move ID X Y   finger ID goes down, is dragged; touch up ID [X Y] lifts it\n"
       "  click PATH               calls the button at PATH directly (no overlay, no hit test)\n"
       "  e.g. krv sim tests/host/sim/tap_menu_button.krv\n";
}

}  // namespace

// Help and sim are tested before the window branch, so both work in either build. Otherwise the
// exit status is whatever the chosen run returns.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only the first argument counts: `krv --mute --help` is not caught here. The empty test must
  // come first, since args[0] needs an element.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    usage(std::cout);
    return 0;
  }
  if (!args.empty() && args[0] == "sim") {
    host::sim::SimOptions options;
    std::string error;
    // Drops the word sim itself: `krv sim --seed 3 a.krv` passes on three strings, and a bare `krv
    // sim` passes an empty list.
    if (!host::sim::parseSimArgs({args.begin() + 1, args.end()}, options, error)) {
      std::cerr << "krv sim: " << error << '\n';
      usage(std::cerr);
      return 2;
    }
    return host::sim::runSim(options, std::cout, std::cerr);
  }
#ifdef KRV_HAS_WINDOW
  return host::window::windowMain(args);
#else
  // Arguments that get this far are refused rather than ignored, so only a bare `krv` falls
  // through to the demo.
  if (!args.empty()) {
    usage(std::cerr);
    return 2;
  }
  // Without a window the game can still be watched: the demo road, headless.
  std::cerr << "krv: this build has no window; playing the demo road headless (krv sim content/demo/road.krv)\n";
  host::sim::SimOptions demo;
  // Only the script is set; every other option keeps its SimOptions default.
  demo.script = std::string(KRV_CONTENT_DIR) + "/demo/road.krv";
  return host::sim::runSim(demo, std::cout, std::cerr);
#endif
}
