/*
 * Runs the program from its arguments to an exit status. It brings things up in order (display,
 * SDL session, saved progress, engine, window, sound), then loads a scene, runs the script if one
 * is named, and finally writes a picture or plays. A step that stops the start returns at once, so
 * later ones can rely on it. Locals go in reverse order: the window before the engine, the engine
 * before the SDL session.
 */
#include "host/window/WindowMain.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "engine/audio/Audio.h"
#include "engine/device/SystemDevice.h"
#include "engine/store/Store.h"
#include "host/sim/SimRunner.h"
#include "host/window/GameWindow.h"
#include "host/window/SdlSession.h"
#include "host/window/OpenAlBackend.h"
#include "host/window/WindowOptions.h"

namespace host::window {

namespace {

// Handed over as the time step whatever the clock says, for the first frame as well as the
// script's.
constexpr double kScriptStep = 1.0 / 60.0;  // seconds per frame of a --script's waits

// Either variable is enough, and one that is set but empty counts as not set.
bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

// Finishes a message already begun: it starts with a semicolon and brings the line's end, so it
// must be printed last.
const char* const kNoWindow = "; run a scenario headless instead: krv sim SCRIPT (see krv --help)\n";

}  // namespace

int windowMain(const std::vector<std::string>& args) {
  WindowOptions options;
  std::string error;
  if (!parseWindowArgs(args, options, error)) {
    std::cerr << "krv: " << error << " (see krv --help)\n";
    return 2;
  }
  if (!haveDisplay()) {
    std::cerr << "krv: no display to open a window on" << kNoWindow;
    return 2;
  }
  SdlSession sdl;
  if (!sdl.ok) {
    // DISPLAY may be unset when only WAYLAND_DISPLAY is there, and streaming a null char pointer
    // is undefined, hence the empty text.
    std::cerr << "krv: cannot use the display " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") << kNoWindow;
    return 2;
  }

  engine::EngineConfig config;
  // A picture is made from a fresh memory store unless a data folder is named, so making
  // screenshots never touches the player's progress.
  if (!options.dataDir.empty() || options.screenshot.empty()) {
    const std::filesystem::path path =
        options.dataDir.empty() ? engine::defaultStorePath() : std::filesystem::path(options.dataDir) / "progress.db";
    try {
      config.store = engine::openSqliteStore(path, engine::StoreSharing::OneGame);
    } catch (const std::exception& e) {
      std::cerr << "krv: cannot open the saved progress (" << e.what()
                << "); the game does not start, so the file stays as it is\n";
      return 1;
    }
  }
  config.device = std::make_unique<engine::SystemDevice>();
  // The config is moved from here, so nothing below may read it.
  engine::Engine engine(std::move(config));

  std::unique_ptr<GameWindow> window;
  try {
    window = std::make_unique<GameWindow>(options);
  } catch (const std::exception& e) {
    std::cerr << "krv: " << e.what() << kNoWindow;
    return 2;
  }

  // Pictures are silent; a player hears the game unless they asked for quiet.
  if (options.sound && options.screenshot.empty()) {
    // Without a backend the audio service is left as it was and the game goes on.
    if (auto backend = OpenAlBackend::open(engine.log())) engine.service<engine::audio::Audio>().setBackend(std::move(backend));
  }

  // A script picks its own scenes; otherwise the game starts where a player's does.
  if (!options.scene.empty()) engine.loadScene(options.scene);
  else if (options.script.empty()) engine.loadScene(0);
  window->step(engine, kScriptStep);  // the first frame loads it

  if (!options.script.empty()) {
    std::ifstream in(options.script);
    if (!in) {
      std::cerr << "krv: cannot read script " << options.script << '\n';
      return 2;
    }
    host::sim::ScriptHost scriptHost;
    scriptHost.dt = kScriptStep;
    scriptHost.stepFrame = [&] {
      if (options.watch) window->showFrame(engine, kScriptStep);
      else window->step(engine, kScriptStep);
    };
    // A status other than 0 ends the run here, with no picture and no statistics.
    if (int status = host::sim::runScript(engine, in, options.script, scriptHost, std::cout, std::cerr)) return status;
  }

  int status = 0;
  if (!options.screenshot.empty()) {
    if (window->screenshot(engine, error)) {
      std::cout << "krv: wrote " << options.screenshot << " (" << options.width << "x" << options.height << ", "
                << options.frames << " frames)\n";
    } else {
      std::cerr << "krv: " << error << '\n';
      // Kept rather than returned, so the statistics are still printed after a failed picture.
      status = 1;
    }
  } else {
    window->play(engine);
  }
  if (options.stats) std::cout << "krv: " << window->stats().summary() << '\n';
  return status;
}

}  // namespace host::window
