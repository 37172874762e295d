// `krv sim` commands and queries for what is drawn: the graphics quality level and the short
// visual effects (engine/render/Effects.h), so a script can show them (screenshots, frame
// times) and check them headless.
//
//   quality LEVEL                                 the device's graphics quality level, 0..5
//
//   fx flash X Y Z DX DY DZ                       a muzzle flash at X Y Z firing along DX DY DZ
//   fx tracer X1 Y1 Z1 X2 Y2 Z2                   a tracer from the first point to the second
//   fx impact X Y Z NX NY NZ SURFACE [/PATH]      SURFACE: concrete, metal, wood, dirt, flesh;
//                                                 PATH the object struck (its tag may forbid a hole)
//   fx shake DEGREES SECONDS                      the main camera shakes
//
//   quality  fx.particles  fx.tracers  fx.marks   the level; how many of each effect are alive
#include <cmath>
#include <string>

#include "engine/device/Device.h"
#include "engine/render/Effects.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

const char* const kUsage =
    "fx: expected 'fx flash X Y Z DX DY DZ', 'fx tracer X1 Y1 Z1 X2 Y2 Z2', "
    "'fx impact X Y Z NX NY NZ concrete|metal|wood|dirt|flesh [/PATH]' or 'fx shake DEGREES SECONDS'";

engine::Vec3 vec(const Args& a, size_t at, const char* what) {
  engine::Vec3 v;
  for (int i = 0; i < 3; ++i) {
    const double x = parseNumber(a[at + static_cast<size_t>(i)], what);
    if (!std::isfinite(x)) throw ScriptError(std::string(what) + ": expected a finite number");
    v[i] = static_cast<float>(x);
  }
  return v;
}

void fxCommand(SimContext& ctx, const Args& a) {
  engine::Effects& fx = ctx.engine.service<engine::Effects>();
  if (a.size() < 2) throw ScriptError(kUsage);
  const std::string& what = a[1];
  if (what == "flash" && a.size() == 8) return fx.muzzleFlash(vec(a, 2, "fx flash"), vec(a, 5, "fx flash"));
  if (what == "tracer" && a.size() == 8) return fx.tracer(vec(a, 2, "fx tracer"), vec(a, 5, "fx tracer"));
  if (what == "shake" && a.size() == 4)
    return fx.shake(static_cast<float>(parseNumber(a[2], "fx shake")), static_cast<float>(parseNumber(a[3], "fx shake")));
  if (what == "impact" && (a.size() == 9 || a.size() == 10)) {
    const std::string& s = a[8];
    engine::Surface surface;
    if (s == "concrete") surface = engine::Surface::Concrete;
    else if (s == "metal") surface = engine::Surface::Metal;
    else if (s == "wood") surface = engine::Surface::Wood;
    else if (s == "dirt") surface = engine::Surface::Dirt;
    else if (s == "flesh") surface = engine::Surface::Flesh;
    else throw ScriptError("fx impact: unknown surface '" + s + "'");
    const engine::GameObject* hit = nullptr;
    if (a.size() == 10) {
      hit = ctx.engine.findPath(a[9]);
      if (!hit) throw ScriptError("fx impact: no object at " + a[9]);
    }
    return fx.impact(vec(a, 2, "fx impact"), vec(a, 5, "fx impact"), surface, hit);
  }
  throw ScriptError(kUsage);
}

void qualityCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 2) throw ScriptError("quality: expected 'quality LEVEL' (0..5)");
  const double level = parseNumber(a[1], "quality");
  if (!(level >= 0 && level <= 5) || level != std::floor(level)) throw ScriptError("quality: expected a level from 0 to 5");
  ctx.engine.device().setQualityLevel(static_cast<int>(level));
}

std::optional<engine::Json> qualityQuery(SimContext& ctx, std::string_view q) {
  if (q == "quality") return engine::Json(ctx.engine.device().qualityLevel());
  return std::nullopt;
}

std::optional<engine::Json> fxQuery(SimContext& ctx, std::string_view q) {
  const engine::Effects& fx = ctx.engine.service<engine::Effects>();
  if (q == "fx.particles") return engine::Json(fx.particles().size());
  if (q == "fx.tracers") return engine::Json(fx.tracers().size());
  if (q == "fx.marks") return engine::Json(fx.marks().size());
  return std::nullopt;
}

CommandRegistrar qualityCommandRegistrar("quality", qualityCommand);
QueryRegistrar qualityQueryRegistrar("quality", qualityQuery);
CommandRegistrar fxCommandRegistrar("fx", fxCommand);
QueryRegistrar fxQueryRegistrar("fx.", fxQuery);

}  // namespace

}  // namespace host::sim
