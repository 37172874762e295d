/*
 * Turns keys, mouse, pads, on-screen controls and script calls into named buttons and axes,
 * updated once per frame. configure() reads the settings into bindings_, whose sources refer to
 * virtuals_ and slots_ by index. run() sends touch events to the controls, lets the controls feed
 * the touch slots, starts each name from its script values, merges the bindings on top and then
 * works out the down and up edges. The button and axis queries return the result of the last
 * run(), so what a script sets shows up at the next one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/TouchControl.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawOrder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Every run has the layer, so hosts and scripts can feed it before any control exists.
void install(Engine& e) { e.service<Input>(); }
const InstallerRegistrar installer(&install);

constexpr float kPressPoint = 0.5f;  // an analog source counts as a held button from here

// Merges two readings of one axis by magnitude, not by sum: 0.3 and -0.8 give -0.8. On a tie the
// first one stays.
float farther(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

Input::Input(Engine& engine) : engine_(engine) {
  virtuals_.reserve(64);
  captures_.reserve(10);
  // The bindings are read before the layer joins the frame, so the first run() already has them.
  configure(engine_.settings("input"));
  engine_.addSystem(*this, Phase::Input, kOrder);
}

Input::~Input() { engine_.removeSystem(*this); }

void Input::sceneUnloading(Engine&) { pointerCaptured_ = false; }

// ---- configuration ---------------------------------------------------------------------

int Input::virtualIndex(std::string_view name) {
  // Finds or creates the entry for a name. The index, not a pointer, is what bindings keep, since
  // virtuals_ may reallocate as it grows.
  auto it = index_.find(name);
  if (it != index_.end()) return it->second;
  int i = static_cast<int>(virtuals_.size());
  virtuals_.push_back({});
  virtuals_.back().name = std::string(name);
  index_.emplace(std::string(name), i);
  return i;
}

// Finds or creates the slot for an on-screen control's name. Bindings and controls that use the
// same name share one slot, whichever asks first.
int Input::touchSlot(std::string_view name) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].name == name) return static_cast<int>(i);
  slots_.push_back({std::string(name)});
  return static_cast<int>(slots_.size() - 1);
}

// Parses "DEVICE:NAME" into a kind and an index. On failure `out` is left as it was and the reason
// goes to `why`, which may be null. A touch source creates its slot here, so it can be bound
// before its control exists.
bool Input::parseSource(std::string_view text, Source& out, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return fail("expected DEVICE:NAME (key, mouse, pad or touch)");
  // Split at the first colon only, so "touch:Move:left" names the control "Move:left".
  std::string_view device = text.substr(0, colon), name = text.substr(colon + 1);
  const std::string quoted = "\"" + std::string(name) + "\"";
  if (device == "key") {
    Key k;
    if (!keyFromName(name, k)) return fail("unknown key " + quoted);
    out = {SourceKind::Key, static_cast<int>(k)};
  } else if (device == "mouse") {
    MouseButton b;
    MouseAxis a;
    // Buttons and axes share the device prefix; the button names are tried first.
    if (mouseButtonFromName(name, b)) out = {SourceKind::MouseButton, static_cast<int>(b)};
    else if (mouseAxisFromName(name, a)) out = {SourceKind::MouseAxis, static_cast<int>(a)};
    else return fail("unknown mouse button or axis " + quoted);
  } else if (device == "pad") {
    PadButton b;
    PadAxis a;
    if (padButtonFromName(name, b)) out = {SourceKind::PadButton, static_cast<int>(b)};
    else if (padAxisFromName(name, a)) out = {SourceKind::PadAxis, static_cast<int>(a)};
    else return fail("unknown pad button or axis " + quoted);
  } else if (device == "touch") {
    if (name.empty()) return fail("touch: needs the on-screen control's name");
    out = {SourceKind::Touch, touchSlot(name)};
  } else {
    return fail("unknown device \"" + std::string(device) + "\" (key, mouse, pad or touch)");
  }
  return true;
}

void Input::configure(const Json& settings) {
  // Cleared before any check, so unusable settings leave no bindings rather than the previous
  // ones. Names and touch slots stay, which keeps indices held elsewhere valid.
  bindings_.clear();
  Log& log = engine_.log();
  // file: JSON place: what, as every content error reads.
  auto problem = [&](const std::string& where, const std::string& what) {
    log.error(std::string(kSettingsFile) + ": " + where + ": " + what);
  };
  if (!settings.is_object()) {
    problem("/", "must be an object");
    return;
  }
  auto inputs = settings.find("inputs");
  // A missing list is not an error: the names can still be driven by scripts.
  if (inputs == settings.end()) return;
  if (!inputs->is_array()) {
    problem("/inputs", "must be a list");
    return;
  }
  for (size_t i = 0; i < inputs->size(); ++i) {
    const Json& e = (*inputs)[i];
    const std::string at = "/inputs/" + std::to_string(i);
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
      problem(at, "needs a \"name\"");
      continue;
    }
    std::string name = e["name"].get<std::string>();
    const std::string where = at + " (" + name + ")";
    Binding b;
    // Entries with the same name get the same index, so a name can have a button entry and an
    // analog entry, merged in run().
    b.name = virtualIndex(name);
    auto sources = [&](const char* key, std::vector<Source>& into) {
      auto it = e.find(key);
      if (it == e.end()) return;
      const bool single = it->is_string();
      // A single text is wrapped into a list so that both forms share the loop below. A bad source
      // is reported and skipped while the good ones beside it are kept.
      Json list = single ? Json::array({*it}) : *it;
      if (!list.is_array()) {
        problem(at + "/" + key + " (" + name + ")", "must be a source or a list of them");
        return;
      }
      for (size_t j = 0; j < list.size(); ++j) {
        const Json& s = list[j];
        // A list item is reported as "/inputs/2/positive/1 (Jump)", a single text as
        // "/inputs/2/positive (Jump)".
        const std::string place = at + "/" + key + (single ? "" : "/" + std::to_string(j)) + " (" + name + ")";
        Source src;
        std::string why = "expected a source text, got " + s.dump();
        if (s.is_string() && parseSource(s.get<std::string>(), src, &why)) into.push_back(src);
        else problem(place, why);
      }
    };
    sources("positive", b.positive);
    sources("negative", b.negative);
    if (auto it = e.find("axis"); it != e.end()) {
      std::string why = "expected a source text, got " + it->dump();
      if (it->is_string() && parseSource(it->get<std::string>(), b.axis, &why)) {
        b.analog = true;
        // Analog defaults, set before the number() calls below so that values given in the entry
        // still override them.
        b.sensitivity = 1;
        b.dead = 0;
      } else {
        problem(at + "/axis (" + name + ")", why);
      }
    }
    if (b.analog && (!b.positive.empty() || !b.negative.empty())) {
      problem(where, "has both an axis and buttons; use one entry for each");
      continue;
    }
    // Sources that failed to parse were not added, so an entry with only bad ones ends here too,
    // after their own errors.
    if (!b.analog && b.positive.empty() && b.negative.empty()) {
      problem(where, "binds no source");
      continue;
    }
    auto number = [&](const char* key, float& into, float lo, float hi) {
      auto it = e.find(key);
      if (it == e.end()) return;
      // Checked as a double before narrowing to float. A value out of range is reported and the
      // default stays; the entry itself is kept.
      if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi) {
        problem(at + "/" + key + " (" + name + ")", std::string("must be a number from ") + std::to_string(lo) +
                                                         " to " + std::to_string(hi) + ", got " + it->dump());
        return;
      }
      into = it->get<float>();
    };
    auto flag = [&](const char* key, bool& into) {
      auto it = e.find(key);
      if (it == e.end()) return;
      if (!it->is_boolean()) problem(at + "/" + key + " (" + name + ")", "must be true or false");
      else into = it->get<bool>();
    };
    number("gravity", b.gravity, 0, 1e6f);
    number("sensitivity", b.sensitivity, 0, 1e6f);
    // The cap below 1 keeps the divisor (1 - dead) in run() above zero.
    number("dead", b.dead, 0, 0.99f);
    flag("snap", b.snap);
    flag("invert", b.invert);
    bindings_.push_back(std::move(b));
  }
}

bool Input::bindsTouchSource(std::string_view name) const {
  for (const Binding& b : bindings_) {
    auto is = [&](const Source& s) { return s.kind == SourceKind::Touch && slots_[static_cast<size_t>(s.index)].name == name; };
    // The axis source counts only in an analog binding; the button lists are searched in either
    // case.
    if ((b.analog && is(b.axis)) || std::any_of(b.positive.begin(), b.positive.end(), is) ||
        std::any_of(b.negative.begin(), b.negative.end(), is))
      return true;
  }
  return false;
}

// ---- reading ---------------------------------------------------------------------------

const Input::Virtual* Input::find(std::string_view name) const {
  // Looks up without creating, so asking for an unknown name adds nothing; the queries below then
  // answer false or 0.
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &virtuals_[static_cast<size_t>(it->second)];
}

bool Input::button(std::string_view name) const {
  const Virtual* v = find(name);
  return v && v->held;
}
bool Input::buttonDown(std::string_view name) const {
  const Virtual* v = find(name);
  return v && v->down;
}
bool Input::buttonUp(std::string_view name) const {
  const Virtual* v = find(name);
  return v && v->up;
}
float Input::axis(std::string_view name) const {
  const Virtual* v = find(name);
  return v ? v->axis : 0.f;
}
float Input::axisRaw(std::string_view name) const {
  const Virtual* v = find(name);
  return v ? v->raw : 0.f;
}

void Input::setScriptButton(std::string_view name, bool on) {
  Virtual& v = virtuals_[static_cast<size_t>(virtualIndex(name))];
  // Remembers the press on its own, so on and off between two frames still gives a down and an up.
  // Repeating "on" while held is no new press.
  if (on && !v.scriptHeld) v.scriptPressed = true;
  v.scriptHeld = on;
}

void Input::setMouseSpeed(float factor) {
  // Zero, negative and non-finite factors are ignored and the last good speed stays.
  if (std::isfinite(factor) && factor > 0) mouseSpeed_ = factor;
}

void Input::setScriptAxis(std::string_view name, float value) {
  // Stays in force until set again, unlike mouse movement; a non-finite value counts as 0.
  virtuals_[static_cast<size_t>(virtualIndex(name))].scriptAxis = std::isfinite(value) ? value : 0.f;
}

float Input::value(const Source& s) const {
  switch (s.kind) {
    case SourceKind::Key: return devices_.key(static_cast<Key>(s.index)) ? 1.f : 0.f;
    case SourceKind::MouseButton: return devices_.mouseButton(static_cast<MouseButton>(s.index)) ? 1.f : 0.f;
    case SourceKind::MouseAxis: {
      const auto a = static_cast<MouseAxis>(s.index);
      // The speed factor applies to pointer movement; the wheel is passed through unscaled.
      return devices_.mouseAxis(a) * (a == MouseAxis::ScrollWheel ? 1.f : mouseSpeed_);
    }
    case SourceKind::PadButton: return devices_.padButton(static_cast<PadButton>(s.index)) ? 1.f : 0.f;
    case SourceKind::PadAxis: return devices_.padAxis(static_cast<PadAxis>(s.index));
    case SourceKind::Touch: return slots_[static_cast<size_t>(s.index)].value;
  }
  return 0;
}

bool Input::held(const Source& s) const {
  // A touch control reports its held state itself, so its value may be 0 while it is held.
  if (s.kind == SourceKind::Touch) return slots_[static_cast<size_t>(s.index)].held;
  // The sign is ignored: a pad axis at -0.6 counts as held just as 0.6 does.
  return std::fabs(value(s)) >= kPressPoint;
}

bool Input::pressed(const Source& s) const {
  switch (s.kind) {
    case SourceKind::Key: return devices_.keyPressed(static_cast<Key>(s.index));
    case SourceKind::MouseButton: return devices_.mouseButtonPressed(static_cast<MouseButton>(s.index));
    case SourceKind::PadButton: return devices_.padButtonPressed(static_cast<PadButton>(s.index));
    case SourceKind::Touch: return slots_[static_cast<size_t>(s.index)].pressed;
    // Axes report no press of their own; when one is bound as a button, its down comes from held
    // changing between frames.
    default: return false;
  }
}

// ---- on-screen controls -----------------------------------------------------------------

void Input::feedTouch(int slot, float value, bool isHeld, bool pressedNow) {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
  TouchSlot& s = slots_[static_cast<size_t>(slot)];
  // Several controls may feed one slot in a frame: the value farthest from zero wins and the flags
  // add up. run() clears the slots before the feeding starts.
  s.value = farther(s.value, std::isfinite(value) ? value : 0.f);
  s.held = s.held || isHeld;
  s.pressed = s.pressed || pressedNow;
}

void Input::addControl(TouchControl& c) {
  if (std::find(controls_.begin(), controls_.end(), &c) == controls_.end()) controls_.push_back(&c);
}

void Input::removeControl(TouchControl& c) {
  std::erase(controls_, &c);
  for (Capture& cap : captures_)
    if (cap.control.get() == &c) {
      // Cleared before the callback, so captureOf() no longer returns this control during it. The
      // control still hears that its finger ended, and the emptied captures are erased after the
      // loop.
      cap.control = nullptr;
      c.touchEnded(cap.touch);
    }
  std::erase_if(captures_, [](const Capture& cap) { return !cap.control; });
}

TouchControl* Input::captureOf(int touchId) const {
  for (const Capture& c : captures_)
    if (c.touch == touchId) return c.control.get();
  return nullptr;
}

TouchControl* Input::controlAt(Vec2 position) {
  // The control drawn on top takes the finger: the highest canvas sorting order, then the
  // latest in the scene's order (on one object, the later component).
  TouchControl* best = nullptr;
  int bestSort = 0;
  auto later = [](const TouchControl& a, const TouchControl& b) {
    // On one object the component list decides: whichever of the two the walk meets first is the
    // earlier one.
    if (&a.gameObject() != &b.gameObject()) return ui::compareSceneOrder(a.gameObject(), b.gameObject()) > 0;
    for (auto& c : a.gameObject().components()) {
      if (c.get() == &b) return true;
      if (c.get() == &a) return false;
    }
    return false;
  };
  for (TouchControl* tc : controls_) {
    if (!tc->isActiveAndEnabled() || !tc->hit(position)) continue;
    ui::RectTransform* rt = tc->rectTransform();
    ui::Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    // A control without a canvas sorts as order 0.
    int sort = canvas ? canvas->sortingOrder : 0;
    if (!best || sort > bestSort || (sort == bestSort && later(*tc, *best))) {
      best = tc;
      bestSort = sort;
    }
  }
  return best;
}

void Input::dispatchTouches() {
  for (const TouchEvent& ev : devices_.touchEvents()) {
    switch (ev.phase) {
      case TouchPhase::Began: {
        if (captureOf(ev.id)) break;  // the devices end a finger before reusing its id
        // Only the topmost control is asked. If it declines, the finger stays uncaptured and its
        // later moves and end reach no control.
        if (TouchControl* c = controlAt(ev.position))
          if (c->touchBegan(ev.id, ev.position)) captures_.push_back({ev.id, c});
        break;
      }
      case TouchPhase::Moved:
        // Goes to the control that took the finger, without a new hit test, so a drag may leave
        // the control's area.
        if (TouchControl* c = captureOf(ev.id)) c->touchMoved(ev.id, ev.position);
        break;
      case TouchPhase::Ended:
        for (size_t i = 0; i < captures_.size(); ++i)
          if (captures_[i].touch == ev.id) {
            // Taken out of the list before the callback, which then sees the finger as free. The
            // break is needed because the erase shifted the indices.
            TouchControl* c = captures_[i].control.get();
            captures_.erase(captures_.begin() + static_cast<long>(i));
            if (c) c->touchEnded(ev.id);
            break;
          }
        break;
    }
  }
  // Drops fingers whose control has gone in the meantime.
  std::erase_if(captures_, [](const Capture& cap) { return !cap.control; });
}

// ---- the frame --------------------------------------------------------------------------

void Input::run(Engine& e, Phase) {
  // Unscaled time, so axes ramp at the same speed when the game's time is slowed or stopped.
  float dt = static_cast<float>(e.time().unscaledDeltaTime);
  // Before the feeding below, so the controls report this frame's finger positions.
  dispatchTouches();
  for (TouchSlot& s : slots_) {
    s.value = 0;
    s.held = s.pressed = false;
  }
  // Indexing: a control's feed may not add controls, but keep it safe against it anyway.
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i]->isActiveAndEnabled()) controls_[i]->feed(*this);

  for (Virtual& v : virtuals_) {
    // Saved before held is overwritten, since the edges at the end compare the two frames.
    bool wasHeld = v.held;
    v.held = v.scriptHeld;
    v.pressed = v.scriptPressed;
    v.axis = v.raw = v.scriptAxis;
    // The press is used up here, while scriptHeld and scriptAxis carry over to the next frame.
    v.scriptPressed = false;
    v.wasHeld = wasHeld;
  }
  for (Binding& b : bindings_) {
    Virtual& v = virtuals_[static_cast<size_t>(b.name)];
    float processed, raw;
    if (b.analog) {
      float x = value(b.axis);
      if (b.invert) x = -x;
      bool bounded = b.axis.kind != SourceKind::MouseAxis;
      if (std::fabs(x) < b.dead) x = 0;
      else if (bounded && b.dead > 0) x = std::copysign((std::fabs(x) - b.dead) / (1 - b.dead), x);
      raw = x;
      processed = x * b.sensitivity;
    } else {
      bool pos = false, neg = false, edge = false;
      for (const Source& s : b.positive) {
        pos = pos || held(s);
        edge = edge || pressed(s);
      }
      for (const Source& s : b.negative) neg = neg || held(s);
      // Both directions held cancel out to 0, and the value then falls back at the gravity rate.
      float target = (pos ? 1.f : 0.f) - (neg ? 1.f : 0.f);
      if (b.invert) target = -target;
      // When the direction reverses, snap restarts from 0 instead of sliding back: 0.8 with target
      // -1 continues from 0.
      if (b.snap && target != 0 && b.value * target < 0) b.value = 0;
      float rate = target != 0 ? b.sensitivity : b.gravity;
      // With sensitivity 3 and a frame of 0.02 s the value moves 0.06 towards the target, so a
      // full press takes about 17 frames.
      b.value = math::moveTowards(b.value, target, rate * dt);
      raw = target;
      // Only the output is cut; b.value keeps ramping underneath, otherwise it could not climb out
      // of the dead zone.
      processed = std::fabs(b.value) < b.dead ? 0.f : b.value;
      // Only positive sources hold the button. Negative ones and analog bindings affect the axis
      // alone.
      v.held = v.held || pos;
      v.pressed = v.pressed || edge;
    }
    v.axis = farther(v.axis, processed);
    v.raw = farther(v.raw, raw);
  }
  for (Virtual& v : virtuals_) {
    // A press and release between two frames still shows as down and up in one frame.
    v.down = !v.wasHeld && (v.held || v.pressed);
    v.up = (v.wasHeld || v.down) && !v.held;
  }
  // Comes last, once everything above has read this frame's device state.
  devices_.endFrame();
}

}  // namespace engine
