// `krv sim` commands and queries for the touch-control layer and the pointer. Fingers go
// through the engine's pointer router exactly as a window's do: the ad overlay first, then the
// on-screen controls (in the next frame's input phase, as a device would) and the Button under
// the finger (pressed at once, clicked when the finger lifts over it).
//
//   input down NAME          holds the virtual button NAME (quote names with spaces:
//   input up NAME              input down "Toggle Camera")
//   input axis NAME VALUE    sets both the processed and the raw axis; 0 hands it back
//   touch down ID X Y        finger ID goes down, moves, lifts (at its last place without X Y);
//   touch move ID X Y          ID is a whole number 0 or more, one per finger on the screen
//   touch up ID [X Y]
//   tap X Y                  a finger down and up at one place without a frame between, as a
//                              quick tap: the lowest finger ID not down
//
// X and Y are normalised screen coordinates: 0..1 from the bottom-left corner, y up, on the
// run's screen (1280x720 unless a test says otherwise); x = pixels / 1280, y = 1 - row / 720
// on a 1280x720 screenshot. `click PATH` (the runner's own) calls a button directly instead:
// no overlay and no hit test.
//
//   input.NAME (held)  input.NAME.down  input.NAME.up  input.axis.NAME  input.raw.NAME
//   input.captured (the game asked for the pointer)
#include <cmath>
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerRouter.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

const char* const kInputUsage = "input: expected 'input down NAME', 'input up NAME' or 'input axis NAME VALUE'";
const char* const kTouchUsage =
    "touch: expected 'touch down ID X Y', 'touch move ID X Y' or 'touch up ID [X Y]'";
const char* const kTapUsage = "tap: expected 'tap X Y'";

void inputCommand(SimContext& ctx, const Args& a) {
  engine::Input& in = ctx.engine.service<engine::Input>();
  if (a.size() < 3 || a[2].empty()) throw ScriptError(kInputUsage);
  if ((a[1] == "down" || a[1] == "up") && a.size() == 3) {
    in.setScriptButton(a[2], a[1] == "down");
  } else if (a[1] == "axis" && a.size() == 4) {
    double v = parseNumber(a[3], "input axis");
    if (!std::isfinite(v)) throw ScriptError("input axis: expected a finite number, got '" + a[3] + "'");
    in.setScriptAxis(a[2], static_cast<float>(v));
  } else {
    throw ScriptError(kInputUsage);
  }
}

int touchId(const std::string& word) {
  double id = parseNumber(word, "the touch id");
  if (id != std::floor(id) || id < 0 || id > 1e6) throw ScriptError("touch: the id must be a whole number 0 or more, got '" + word + "'");
  return static_cast<int>(id);
}

float coordinate(const std::string& word, const char* command, const char* what) {
  double v = parseNumber(word, what);
  if (!(v >= 0 && v <= 1))
    throw ScriptError(std::string(command) + ": " + what +
                      " is a normalised screen coordinate, 0..1 from the bottom-left, got '" + word + "'");
  return static_cast<float>(v);
}

engine::Vec2 point(const Args& a, size_t at, const char* command) {
  return {coordinate(a[at], command, "X"), coordinate(a[at + 1], command, "Y")};
}

engine::Vec2 screenOf(SimContext& ctx) { return ctx.engine.sharedValues<engine::ui::Canvas::Shared>().screenSize; }

void touchCommand(SimContext& ctx, const Args& a) {
  engine::ui::PointerRouter& router = ctx.engine.service<engine::ui::PointerRouter>();
  if (a.size() < 3) throw ScriptError(kTouchUsage);
  int id = touchId(a[2]);
  engine::Vec2 last;
  const bool isDown = router.position(id, last);
  if (a[1] == "down" && a.size() == 5) {
    if (isDown) throw ScriptError("touch down: finger " + a[2] + " is already down");
    router.fingerDown(id, point(a, 3, "touch"), screenOf(ctx));
  } else if (a[1] == "move" && a.size() == 5) {
    if (!isDown) throw ScriptError("touch move: finger " + a[2] + " is not down");
    router.fingerMove(id, point(a, 3, "touch"), screenOf(ctx));
  } else if (a[1] == "up" && (a.size() == 3 || a.size() == 5)) {
    if (!isDown) throw ScriptError("touch up: finger " + a[2] + " is not down");
    router.fingerUp(id, a.size() == 5 ? point(a, 3, "touch") : last, screenOf(ctx));
  } else {
    throw ScriptError(kTouchUsage);
  }
}

void tapCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 3) throw ScriptError(kTapUsage);
  const engine::Vec2 p = point(a, 1, "tap");
  engine::ui::PointerRouter& router = ctx.engine.service<engine::ui::PointerRouter>();
  int id = 0;
  while (router.isDown(id)) ++id;
  router.fingerDown(id, p, screenOf(ctx));
  router.fingerUp(id, p, screenOf(ctx));
}

std::optional<engine::Json> inputQuery(SimContext& ctx, std::string_view q) {
  engine::Input& in = ctx.engine.service<engine::Input>();
  std::string_view rest = q.substr(std::string_view("input.").size());
  if (rest.empty()) return std::nullopt;
  if (rest == "captured") return engine::Json(in.pointerCaptured());
  if (rest.starts_with("axis.")) return engine::Json(in.axis(rest.substr(5)));
  if (rest.starts_with("raw.")) return engine::Json(in.axisRaw(rest.substr(4)));
  if (rest.ends_with(".down")) return engine::Json(in.buttonDown(rest.substr(0, rest.size() - 5)));
  if (rest.ends_with(".up")) return engine::Json(in.buttonUp(rest.substr(0, rest.size() - 3)));
  return engine::Json(in.button(rest));
}

CommandRegistrar inputCommandRegistrar("input", inputCommand);
CommandRegistrar touchCommandRegistrar("touch", touchCommand);
CommandRegistrar tapCommandRegistrar("tap", tapCommand);
QueryRegistrar inputQueryRegistrar("input.", inputQuery);

}  // namespace

}  // namespace host::sim
