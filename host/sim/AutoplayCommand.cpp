// `krv sim` autoplay: the autopilot plays the loaded gameplay level to its end.
//
//   autoplay [SECONDS]
//
// Runs frames with game::Autopilot at the controls until the win panel or the fail panel
// shows (or the player dies), or SECONDS of real time have passed (default 600), then prints
// one line: the outcome, the time used of the limit, kills, head-shots, stars, hit points left,
// the slowest frame and the run's speed against real time, both in processor time, and how the
// navigation mesh was made (read from a bake or built at the load) and the milliseconds it took.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/nav/Navigation.h"
#include "game/autoplay/Autopilot.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

// Milliseconds of processor time the process has used, all its threads together (the navigation
// mesh is built on several): the work a frame costs, whatever else the machine is doing.
double cpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

const char* outcomeName(game::Autopilot::Outcome o) {
  switch (o) {
    case game::Autopilot::Outcome::Won: return "won";
    case game::Autopilot::Outcome::Lost: return "lost";
    default: return "unfinished";
  }
}

void autoplayCommand(SimContext& ctx, const Args& a) {
  if (a.size() > 2) throw ScriptError("usage: autoplay [SECONDS]");
  double seconds = 600;
  if (a.size() == 2) {
    seconds = parseNumber(a[1], "seconds");
    if (!(seconds > 0) || !std::isfinite(seconds) || seconds > 1e6) throw ScriptError("autoplay: SECONDS must be a number above 0");
  }
  engine::Engine& e = ctx.engine;
  if (!e.findPath("/HUD") || !e.findPath("/Player")) throw ScriptError("autoplay: the gameplay scene is not loaded");
  game::Autopilot pilot(e);
  const double end = e.time().real + seconds - 1e-9;
  double busy = 0, slowest = 0, simulated = 0;
  while (e.time().real < end && pilot.outcome() == game::Autopilot::Outcome::Playing) {
    // The pilot's looking counts with the frame: it is part of what a run of a level costs.
    const double t0 = cpuMilliseconds();
    pilot.step(static_cast<float>(ctx.dt));
    ctx.stepFrame();
    const double ms = cpuMilliseconds() - t0;
    busy += ms;
    slowest = std::max(slowest, ms);
    simulated += ctx.dt;
  }
  // The win panel's stars come one after another: let them all show.
  if (pilot.outcome() == game::Autopilot::Outcome::Won) {
    const double settle = e.time().real + 2.0;
    while (e.time().real < settle) ctx.stepFrame();
  }
  const game::Autopilot::Report r = pilot.report();
  const double percent = r.limit > 0 ? 100.0 * r.timeUsed / r.limit : 0.0;
  const double speed = busy > 0 ? simulated * 1000.0 / busy : 0.0;
  // How the level's navigation mesh was made at its load: read from a bake or built, and how long.
  const engine::Navigation& nav = e.service<engine::Navigation>();
  const char* mesh = nav.meshSource() == engine::Navigation::Source::Cache   ? "baked"
                     : nav.meshSource() == engine::Navigation::Source::Built ? "built"
                                                                              : "none";
  char line[360];
  std::snprintf(line, sizeof line,
                "autoplay: mode %d level %d %s time %.1f of %.0f s (%.0f %%) kills %d/%d headshots %d stars %d hp %.0f "
                "slowest %.1f ms speed %.0fx mesh %s %.0f ms",
                r.mode, r.level, outcomeName(r.outcome), r.timeUsed, r.limit, percent, r.kills, r.target, r.headShots,
                r.stars, r.hitPoints, slowest, speed, mesh, nav.meshMilliseconds());
  ctx.out << line << "\n";
}

CommandRegistrar autoplayRegistrar("autoplay", autoplayCommand);

}  // namespace

}  // namespace host::sim
