// `krv sim` commands and queries for the touch-control layer. They take effect in the next
// frame's input phase, as a device would.
//
//   input down NAME          holds the virtual button NAME (quote names with spaces:
//   input up NAME              input down "Toggle Camera")
//   input axis NAME VALUE    sets both the processed and the raw axis; 0 hands it back
//   touch down ID X Y        a finger at normalised screen coordinates: 0..1 from the
//   touch move ID X Y          bottom-left corner, y up
//   touch up ID
//
//   input.NAME (held)  input.NAME.down  input.NAME.up  input.axis.NAME  input.raw.NAME
#include <cmath>
#include <string>

#include "engine/input/Input.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

const char* const kInputUsage = "input: expected 'input down NAME', 'input up NAME' or 'input axis NAME VALUE'";
const char* const kTouchUsage = "touch: expected 'touch down ID X Y', 'touch move ID X Y' or 'touch up ID'";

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

float coordinate(const std::string& word, const char* what) {
  double v = parseNumber(word, what);
  if (!(v >= 0 && v <= 1))
    throw ScriptError(std::string("touch: ") + what + " is a normalised screen coordinate, 0..1 from the bottom-left, got '" +
                      word + "'");
  return static_cast<float>(v);
}

void touchCommand(SimContext& ctx, const Args& a) {
  engine::InputDevices& dev = ctx.engine.service<engine::Input>().devices();
  if (a.size() < 3) throw ScriptError(kTouchUsage);
  int id = touchId(a[2]);
  bool isDown = false;
  for (const engine::Touch& t : dev.touches()) isDown = isDown || t.id == id;
  if (a[1] == "down" && a.size() == 5) {
    if (isDown) throw ScriptError("touch down: finger " + a[2] + " is already down");
    dev.touchDown(id, {coordinate(a[3], "X"), coordinate(a[4], "Y")});
  } else if (a[1] == "move" && a.size() == 5) {
    if (!isDown) throw ScriptError("touch move: finger " + a[2] + " is not down");
    dev.touchMove(id, {coordinate(a[3], "X"), coordinate(a[4], "Y")});
  } else if (a[1] == "up" && a.size() == 3) {
    if (!isDown) throw ScriptError("touch up: finger " + a[2] + " is not down");
    dev.touchUp(id);
  } else {
    throw ScriptError(kTouchUsage);
  }
}

std::optional<engine::Json> inputQuery(SimContext& ctx, std::string_view q) {
  engine::Input& in = ctx.engine.service<engine::Input>();
  std::string_view rest = q.substr(std::string_view("input.").size());
  if (rest.empty()) return std::nullopt;
  if (rest.starts_with("axis.")) return engine::Json(in.axis(rest.substr(5)));
  if (rest.starts_with("raw.")) return engine::Json(in.axisRaw(rest.substr(4)));
  if (rest.ends_with(".down")) return engine::Json(in.buttonDown(rest.substr(0, rest.size() - 5)));
  if (rest.ends_with(".up")) return engine::Json(in.buttonUp(rest.substr(0, rest.size() - 3)));
  return engine::Json(in.button(rest));
}

CommandRegistrar inputCommandRegistrar("input", inputCommand);
CommandRegistrar touchCommandRegistrar("touch", touchCommand);
QueryRegistrar inputQueryRegistrar("input.", inputQuery);

}  // namespace

}  // namespace host::sim
