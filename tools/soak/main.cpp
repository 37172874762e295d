// krv-soak [--minutes N] [--reload-every M] [--mode M] [--level L] [--seed S] [--max-growth PERCENT]
//
// Plays the gameplay scene headless at 60 frames a second for N minutes (default 60) of the
// game's unscaled time: the briefing's START pressed, the player's controls pressed in a fixed
// pattern (walk, turn, fire), the scene loaded again every M minutes (default 2, a little over
// a level's time limit), as the restart button does. Every minute it
// prints the resident memory and what the engine holds (objects, components, running routines,
// pending scheduled calls). It fails (status 1) when the resident memory grew by more than
// PERCENT (default 1) from the first reload to the end, or when the engine holds more right
// after a reload than right after the first one: something was left behind.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/flow/ProgressKeys.h"
#include "game/level/AutoType.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Options {
  int minutes = 60, reloadEvery = 2, mode = 2, level = 3;
  uint64_t seed = 1;
  double maxGrowth = 1.0;  // percent
};

double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool sameHoldings(const engine::Engine::Census& a, const engine::Engine::Census& b) {
  return a.objects == b.objects && a.components == b.components && a.routines == b.routines &&
         a.scheduledCalls == b.scheduledCalls;
}

void print(const char* what, double minute, double rss, const engine::Engine::Census& c) {
  std::printf("soak: %-8s minute %5.1f: resident %.1f MiB, objects %zu, components %zu, routines %zu, scheduled calls %zu\n",
              what, minute, rss, c.objects, c.components, c.routines, c.scheduledCalls);
  std::fflush(stdout);
}

// The controls in a fixed pattern over ten seconds: walk forward turning, stop and fire.
void drive(engine::Input& input, long frame) {
  const long t = frame % 600;
  input.setScriptAxis("Joystick Move Y", t < 300 ? 1.f : 0.f);
  input.setScriptAxis("Joystick Move X", t < 150 ? 0.5f : t < 300 ? -0.5f : 0.f);
  input.setScriptButton("Fire", t >= 300 && (t / 30) % 2 == 0);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "krv-soak: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--minutes") o.minutes = std::stoi(next());
      else if (a == "--reload-every") o.reloadEvery = std::stoi(next());
      else if (a == "--mode") o.mode = std::stoi(next());
      else if (a == "--level") o.level = std::stoi(next());
      else if (a == "--seed") o.seed = std::stoull(next());
      else if (a == "--max-growth") o.maxGrowth = std::stod(next());
      else {
        std::fprintf(stderr, "krv-soak: unknown argument %s (see the top of tools/soak/main.cpp)\n", a.c_str());
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "krv-soak: bad value for %s\n", a.c_str());
      return 2;
    }
  }
  if (o.minutes < 1 || o.reloadEvery < 1) {
    std::fprintf(stderr, "krv-soak: --minutes and --reload-every take 1 or more\n");
    return 2;
  }

  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.seed = o.seed;
  engine::Engine e(std::move(cfg));
  if (const krv::flow::ModeKeys* keys = krv::flow::modeKeys(o.mode)) {
    e.store().setInt(krv::flow::kMode, o.mode);
    e.store().setInt(keys->currentLevel, o.level);
  }
  engine::Input& input = e.service<engine::Input>();
  std::printf("soak: %s, mode %d level %d, %d minutes, reloaded every %d, seed %llu\n", krv::flow::kGamePlayScene,
              o.mode, o.level, o.minutes, o.reloadEvery, static_cast<unsigned long long>(o.seed));

  const long framesPerMinute = 60 * 60;
  const long total = framesPerMinute * o.minutes;
  bool haveFirst = false, leftBehind = false;
  engine::Engine::Census firstReload;
  double firstRss = 0, lastRss = 0;
  for (long frame = 0; frame <= total; ++frame) {
    const bool reload = frame % (framesPerMinute * o.reloadEvery) == 0;
    if (reload && frame < total) {
      e.loadScene(krv::flow::kGamePlayScene);
      try {
        e.loadPendingScene();
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "krv-soak: the scene does not load: %s\n", ex.what());
        return 1;
      }
    }
    drive(input, frame);
    try {
      e.step(kStep);
      // The briefing holds the level's time until its START is pressed.
      if (reload)
        if (auto* briefing = e.findObjectOfType<game::AutoType>()) e.callOperation(*briefing, "TimeSchale1");
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "krv-soak: frame %ld: %s\n", frame, ex.what());
      return 1;
    }
    const double minute = static_cast<double>(frame) / static_cast<double>(framesPerMinute);
    if (reload && frame < total) {
      const engine::Engine::Census c = e.census();
      const double rss = residentMiB();
      print("reload", minute, rss, c);
      if (!haveFirst) {
        firstReload = c;
        firstRss = rss;
        haveFirst = true;
      } else if (!sameHoldings(c, firstReload)) {
        leftBehind = true;
      }
    }
    if (frame % framesPerMinute == 0 && frame > 0) {
      lastRss = residentMiB();
      print("minute", minute, lastRss, e.census());
    }
  }
  const double growth = firstRss > 0 ? 100.0 * (lastRss - firstRss) / firstRss : 0;
  std::printf("soak: resident %.1f MiB after the first load, %.1f MiB at the end: %+.2f %%; %s\n", firstRss, lastRss,
              growth, leftBehind ? "the engine held more after a reload than after the first" :
                                   "every reload left the engine holding what the first did");
  return growth > o.maxGrowth || leftBehind ? 1 : 0;
}
