/*
 * Looks up parameters and states by name, and builds a controller from JSON in which names have
 * become indices. Parsing runs in dependency order: parameters first, then for each layer its
 * states, its default and its transitions, since conditions and transitions refer back to what was
 * read before. The first bad value throws AnimError with the place it was found, so no half-read
 * controller is returned. Animator relies on the outcome: at least one layer, at least one state
 * in each, indices in range and lengths above 0, which it indexes and divides by without checking
 * again.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Returns the first match or -1; parse() also uses it to detect a name declared twice.
int AnimatorController::findParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// The layer must already be in `layers`, which is why parse() adds a layer before resolving its
// transitions.
int AnimatorController::findState(int layer, std::string_view name) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Never returns, so the helpers below can use a value right after its check.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw AnimError(where + ": " + what); }

// The pointer leads into the JSON document and lives no longer than it. A key present with the
// value null still counts as present, so "length": null is an error and does not give the default.
const Json* member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// An optional text that is missing reads as empty, so callers treat a missing "op" or "default"
// and an empty one alike.
std::string text(const Json& obj, const char* key, const std::string& where, bool required) {
  const Json* j = member(obj, key);
  if (!j) {
    if (required) fail(where, std::string("missing \"") + key + "\"");
    return {};
  }
  if (!j->is_string()) fail(where, std::string("\"") + key + "\" must be a text, got " + j->dump());
  return j->get<std::string>();
}

// The fallback is used only for a missing key; a value of the wrong type throws.
float number(const Json& obj, const char* key, float fallback, const std::string& where) {
  const Json* j = member(obj, key);
  if (!j) return fallback;
  if (!j->is_number() || !std::isfinite(j->get<double>()))
    fail(where, std::string("\"") + key + "\" must be a number, got " + j->dump());
  return j->get<float>();
}

bool flag(const Json& obj, const char* key, bool fallback, const std::string& where) {
  const Json* j = member(obj, key);
  if (!j) return fallback;
  if (!j->is_boolean()) fail(where, std::string("\"") + key + "\" must be true or false, got " + j->dump());
  return j->get<bool>();
}

// A missing list reads as empty, and the caller decides whether that is allowed. The shared static
// gives the returned reference something lasting to point at.
const Json& list(const Json& obj, const char* key, const std::string& where) {
  static const Json empty = Json::array();
  const Json* j = member(obj, key);
  if (!j) return empty;
  if (!j->is_array()) fail(where, std::string("\"") + key + "\" must be a list");
  return *j;
}

AnimatorParameter parseParameter(const Json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a parameter must be an object");
  AnimatorParameter p;
  p.name = text(j, "name", where, true);
  std::string type = text(j, "type", where, true);
  if (type == "int") p.type = ParamType::Int;
  else if (type == "float") p.type = ParamType::Float;
  else if (type == "bool") p.type = ParamType::Bool;
  else if (type == "trigger") p.type = ParamType::Trigger;
  else fail(where, "type must be int, float, bool or trigger, got \"" + type + "\"");
  // Defaults of every type end up in one float, with true as 1. A trigger whose default is true
  // therefore starts out raised.
  if (const Json* d = member(j, "default")) {
    if (p.type == ParamType::Bool || p.type == ParamType::Trigger) {
      if (!d->is_boolean()) fail(where, "default of a " + type + " must be true or false");
      p.defaultValue = d->get<bool>() ? 1.f : 0.f;
    } else if (p.type == ParamType::Int) {
      if (!d->is_number_integer()) fail(where, "default of an int must be a whole number");
      p.defaultValue = static_cast<float>(d->get<int>());
    } else {
      p.defaultValue = number(j, "default", 0, where);
    }
  }
  return p;
}

// Needs the controller's parameters complete, because the parameter's type decides which ops are
// valid.
AnimatorCondition parseCondition(const AnimatorController& c, const Json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a condition must be an object");
  std::string name = text(j, "param", where, true);
  int index = c.findParameter(name);
  if (index < 0) fail(where, "unknown parameter \"" + name + "\"");
  AnimatorCondition cond;
  cond.param = index;
  ParamType type = c.parameters[static_cast<size_t>(index)].type;
  std::string op = text(j, "op", where, false);
  auto needValue = [&] {
    if (!member(j, "value")) fail(where, "\"" + op + "\" needs a \"value\"");
    cond.threshold = number(j, "value", 0, where);
    // Animator cuts the threshold to an int for these, so 1.5 would silently compare as 1.
    if (type == ParamType::Int && cond.threshold != std::floor(cond.threshold))
      fail(where, "an int parameter compares with a whole number");
  };
  // Without an op, a trigger or a bool is tested for being set, while an int or float matches no
  // branch and is refused.
  switch (type) {
    case ParamType::Trigger:
      if (!op.empty()) fail(where, "a trigger condition takes no op");
      cond.op = ConditionOp::Trigger;
      break;
    case ParamType::Bool:
      if (op == "true" || op.empty()) cond.op = ConditionOp::IsTrue;
      else if (op == "false") cond.op = ConditionOp::IsFalse;
      else fail(where, "a bool condition is true or false, got \"" + op + "\"");
      break;
    case ParamType::Int:
    case ParamType::Float:
      if (op == "greater") cond.op = ConditionOp::Greater;
      else if (op == "less") cond.op = ConditionOp::Less;
      else if (type == ParamType::Int && op == "equals") cond.op = ConditionOp::Equals;
      else if (type == ParamType::Int && op == "notEqual") cond.op = ConditionOp::NotEqual;
      else
        fail(where, std::string(type == ParamType::Int ? "an int condition is equals, notEqual, greater or less"
                                                       : "a float condition is greater or less") +
                        ", got \"" + op + "\"");
      needValue();
      break;
  }
  return cond;
}

AnimatorState parseState(const Json& j, const std::string& where, const AnimatorController::ClipLoader& loadClip) {
  if (!j.is_object()) fail(where, "a state must be an object");
  AnimatorState s;
  s.name = text(j, "name", where, true);
  // A missing or null clip is allowed: the state then writes no fields but still runs its clock,
  // so exit times work.
  if (const Json* clip = member(j, "clip")) {
    if (clip->is_string()) {
      // With no loader given, a clip named by path fails like one that could not be loaded.
      s.clip = loadClip ? loadClip(clip->get<std::string>()) : nullptr;
      if (!s.clip) fail(where, "clip " + clip->get<std::string>() + " could not be loaded");
    } else if (clip->is_object()) {
      s.clip = std::make_shared<AnimationClip>(AnimationClip::parse(*clip, where + " clip"));
    } else if (!clip->is_null()) {
      fail(where, "\"clip\" must be a path or a clip object");
    }
  }
  // A state without its own length plays its clip's; an empty state lasts one second.
  float fallback = s.clip && s.clip->length > 0 ? s.clip->length : 1.f;
  // An explicit length rescales playback: a 0.8 s clip in a state of length 0.4 plays twice as
  // fast.
  s.length = number(j, "length", fallback, where);
  // Animator divides the clock by this length, so zero cannot be let through.
  if (!(s.length > 0)) fail(where, "length must be above 0 seconds");
  s.loop = flag(j, "loop", false, where);
  s.speed = number(j, "speed", 1, where);
  // Speed 0 is valid and freezes the state; a negative one would run its clock below 0.
  if (s.speed < 0) fail(where, "speed must not be negative");
  return s;
}

}  // namespace

AnimatorController AnimatorController::parse(const Json& json, const std::string& where, const ClipLoader& loadClip) {
  if (!json.is_object()) fail(where, "a controller must be a JSON object");
  AnimatorController c;
  const Json& params = list(json, "parameters", where);
  for (size_t i = 0; i < params.size(); ++i) {
    AnimatorParameter p = parseParameter(params[i], where + " parameter " + std::to_string(i));
    // Tested before the parameter is added, so it is compared only with earlier ones.
    if (c.findParameter(p.name) >= 0) fail(where, "parameter \"" + p.name + "\" is declared twice");
    c.parameters.push_back(std::move(p));
  }
  const Json& layers = list(json, "layers", where);
  if (layers.empty()) fail(where, "a controller needs at least one layer");
  for (size_t li = 0; li < layers.size(); ++li) {
    const Json& lj = layers[li];
    std::string lw = where + " layer " + std::to_string(li);
    if (!lj.is_object()) fail(lw, "a layer must be an object");
    AnimatorLayer layer;
    layer.name = text(lj, "name", lw, false);
    // From here on, messages name the layer instead of giving its number.
    if (!layer.name.empty()) lw = where + " layer \"" + layer.name + "\"";
    const Json& states = list(lj, "states", lw);
    if (states.empty()) fail(lw, "a layer needs at least one state");
    for (size_t si = 0; si < states.size(); ++si) {
      AnimatorState s = parseState(states[si], lw + " state " + std::to_string(si), loadClip);
      // State names need to be unique only within their layer; two layers may both have an "Idle".
      for (const AnimatorState& other : layer.states)
        if (other.name == s.name) fail(lw, "state \"" + s.name + "\" is declared twice");
      layer.states.push_back(std::move(s));
    }
    // Added before its transitions are read because findState() searches c.layers. `layer` is
    // moved from here, so the rest works through `l`.
    c.layers.push_back(std::move(layer));
    int layerIndex = static_cast<int>(li);
    // Stays valid for the rest of this pass, as the next layer is added only in the next one.
    AnimatorLayer& l = c.layers.back();
    // Without a default, index 0 stands, so the layer starts in its first listed state.
    std::string def = text(lj, "default", lw, false);
    if (!def.empty()) {
      l.defaultState = c.findState(layerIndex, def);
      if (l.defaultState < 0) fail(lw, "default state \"" + def + "\" is not in the layer");
    }

    const Json& transitions = list(lj, "transitions", lw);
    // Kept apart so that any-state transitions can be placed first. Animator takes the first one
    // that holds, so the order is also the priority.
    std::vector<AnimatorTransition> anyState, fromState;
    for (size_t ti = 0; ti < transitions.size(); ++ti) {
      const Json& tj = transitions[ti];
      std::string tw = lw + " transition " + std::to_string(ti);
      if (!tj.is_object()) fail(tw, "a transition must be an object");
      AnimatorTransition t;
      std::string from = text(tj, "from", tw, true), to = text(tj, "to", tw, true);
      // With "*", from keeps its -1, the mark for any state.
      if (from != "*") {
        t.from = c.findState(layerIndex, from);
        if (t.from < 0) fail(tw, "unknown state \"" + from + "\"");
      }
      t.to = c.findState(layerIndex, to);
      if (t.to < 0) fail(tw, "unknown state \"" + to + "\"");
      const Json& conds = list(tj, "conditions", tw);
      for (size_t ci = 0; ci < conds.size(); ++ci)
        t.conditions.push_back(parseCondition(c, conds[ci], tw + " condition " + std::to_string(ci)));
      // The key's presence turns the exit time on, so an exitTime of 0 is still a valid rule that
      // passes at once.
      if (member(tj, "exitTime")) {
        t.hasExitTime = true;
        t.exitTime = number(tj, "exitTime", 1, tw);
        if (t.exitTime < 0) fail(tw, "exitTime must not be negative");
      }
      // Without either it would fire every frame and the layer could never rest.
      if (t.conditions.empty() && !t.hasExitTime) fail(tw, "a transition needs conditions or an exit time");
      t.canTransitionToSelf = flag(tj, "canTransitionToSelf", false, tw);
      t.duration = number(tj, "duration", 0, tw);
      // Checked again after narrowing to float: 1e39 is finite as a double but infinite as a
      // float, and such a fade would never end.
      if (!(t.duration >= 0) || !std::isfinite(t.duration)) fail(tw, "duration must be 0 seconds or more");
      (t.from < 0 ? anyState : fromState).push_back(std::move(t));
    }
    // If the file lists Idle to Run and then "*" to Shoot, Shoot is tested first; within each
    // group the file's order holds.
    l.transitions = std::move(anyState);
    for (auto& t : fromState) l.transitions.push_back(std::move(t));
  }
  return c;
}

}  // namespace engine
