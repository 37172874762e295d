/*
 * Plays a state machine for each layer of a controller and writes the resulting poses onto the
 * object's fields. tick() drives it: it reloads the controller if its path changed, binds clips
 * when needed, advances each layer's clock, tests the transitions, then applies the current state,
 * mixed over the old one while a fade runs. Parameters are shared by all layers, and the setters
 * only store values for a later tick to read. params_, layers_ and the bindings match the
 * controller's lists index for index, so swapping the controller has to go through reset().
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(Animator, Component)

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("unscaledTime", &Animator::unscaledTime)
      .property<std::string>(
          "state", [](const Animator& a) { return a.currentState(0); },
          [](Animator& a, const std::string& s) { a.play(s); })
      .property<float>(
          "normalizedTime", [](const Animator& a) { return a.normalizedTime(0); },
          [](Animator& a, const float& v) {
            // Does nothing until a state has been entered. The value is a share of the state's
            // length: 0.5 in a 2 second state sets the clock to 1 second, and negatives become 0.
            if (a.ensureController() && !a.layers_.empty() && a.layers_[0].state >= 0)
              a.layers_[0].time = std::max(0.f, v) *
                                  a.ctrl_->layers[0].states[static_cast<size_t>(a.layers_[0].state)].length;
          })
      .op("SetTrigger", &Animator::setTriggerOp)
      .op("ResetTrigger", &Animator::resetTriggerOp)
      .op("Play", &Animator::playOp)
      .op("Rebind", &Animator::rebind);
}

// Marks the present path as already tried, so ensureController() keeps this controller until
// `controller` is changed.
void Animator::setController(std::shared_ptr<const AnimatorController> c) {
  ctrl_ = std::move(c);
  loadedPath_ = controller;
  loadTried_ = true;
  reset();
}

// Loads once per path. A failed load is remembered too, so a bad path is not requested again each
// frame.
bool Animator::ensureController() {
  if (!loadTried_ || loadedPath_ != controller) {
    loadTried_ = true;
    loadedPath_ = controller;
    ctrl_ = controller.empty() ? nullptr : engine().service<AnimationAssets>().controller(controller);
    reset();
  }
  return ctrl_ != nullptr;
}

const AnimatorController* Animator::controllerAsset() { return ensureController() ? ctrl_.get() : nullptr; }

// Clears before the null check, so no parameters or layers of an old controller remain when the
// new one is null. Layers restart with state -1, which tick() takes as "enter the default".
void Animator::reset() {
  params_.clear();
  layers_.clear();
  bound_ = false;
  if (!ctrl_) return;
  // Each parameter is held both as a whole number and as a float; a default of 2.5 becomes 3 and
  // 2.5.
  for (const AnimatorParameter& p : ctrl_->parameters)
    params_.push_back({static_cast<int>(std::lround(p.defaultValue)), p.defaultValue});
  layers_.resize(ctrl_->layers.size());
}

// The flag is set even if curves get skipped, so their errors are logged once per binding and not
// on every tick.
void Animator::bindAll() {
  bound_ = true;
  for (size_t li = 0; li < layers_.size(); ++li) {
    const AnimatorLayer& def = ctrl_->layers[li];
    layers_[li].bindings.resize(def.states.size());
    for (size_t si = 0; si < def.states.size(); ++si)
      layers_[li].bindings[si].bind(def.states[si].clip, gameObject(), engine().log());
  }
}

// The pointer leads into params_ and is valid only until the next reset(), so use it at once and
// do not keep it.
Animator::Param* Animator::param(std::string_view name) {
  if (!ensureController()) return nullptr;
  int i = ctrl_->findParameter(name);
  if (i >= 0) return &params_[static_cast<size_t>(i)];
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    engine().log().error("Animator on " + gameObject().path() + ": controller " + ctrl_->path +
                         " has no parameter \"" + std::string(name) + "\"");
  }
  return nullptr;
}

void Animator::setInteger(std::string_view name, int value) {
  if (Param* p = param(name)) *p = {value, static_cast<float>(value)};
}
int Animator::getInteger(std::string_view name) {
  Param* p = param(name);
  return p ? p->i : 0;
}
void Animator::setFloat(std::string_view name, float value) {
  if (Param* p = param(name)) *p = {static_cast<int>(std::lround(value)), value};
}
float Animator::getFloat(std::string_view name) {
  Param* p = param(name);
  return p ? p->f : 0.f;
}
void Animator::setBool(std::string_view name, bool value) {
  if (Param* p = param(name)) *p = {value ? 1 : 0, value ? 1.f : 0.f};
}
// Reads the whole-number half, so a float parameter set to 0.4 rounds to 0 and reads as false.
bool Animator::getBool(std::string_view name) {
  Param* p = param(name);
  return p && p->i != 0;
}
// A trigger is stored like a bool and stays raised until something clears it; raising it twice
// before a transition takes it counts once.
void Animator::setTrigger(std::string_view name) { setBool(name, true); }
void Animator::resetTrigger(std::string_view name) { setBool(name, false); }

const std::string& Animator::currentState(int layer) const {
  // The result is a reference, so the empty name must outlive the call.
  static const std::string none;
  if (!ctrl_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return none;
  int s = layers_[static_cast<size_t>(layer)].state;
  return s < 0 ? none : ctrl_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

// Needs a controller and a valid layer index. The result is not wrapped, which lets exit times
// count whole loops.
double Animator::rawNormalized(size_t layer) const {
  const Layer& l = layers_[layer];
  if (l.state < 0) return 0;
  return l.time / ctrl_->layers[layer].states[static_cast<size_t>(l.state)].length;
}

float Animator::normalizedTime(int layer) const {
  if (!ctrl_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  size_t li = static_cast<size_t>(layer);
  const Layer& l = layers_[li];
  if (l.state < 0) return 0;
  double raw = rawNormalized(li);
  if (ctrl_->layers[li].states[static_cast<size_t>(l.state)].loop) raw -= std::floor(raw);
  return static_cast<float>(raw);
}

bool Animator::isInState(std::string_view name, int layer) const {
  const std::string& s = currentState(layer);
  return !s.empty() && s == name;
}

// Cuts without a fade and ignores transitions; naming the current state restarts it. findState()
// also refuses a layer out of range, which makes the indexing below valid.
void Animator::play(std::string_view state, int layer) {
  if (!ensureController()) return;
  int s = ctrl_->findState(layer, state);
  if (s < 0) {
    engine().log().error("Animator on " + gameObject().path() + ": no state \"" + std::string(state) + "\" in layer " +
                         std::to_string(layer));
    return;
  }
  enter(layers_[static_cast<size_t>(layer)], s, 0.f);
}

void Animator::enter(Layer& layer, int state, float fade) {
  // A cross-fade starts from where the state being left stands now; a change during a fade
  // drops the older state and fades from the one it was heading for.
  layer.fromState = fade > 0.f ? layer.state : -1;
  // Must be copied before time is zeroed below, or the state left would jump to its start.
  layer.fromTime = layer.time;
  layer.fade = 0;
  layer.fadeLength = fade;
  layer.state = state;
  layer.time = 0;
}

// Stretches the whole clip over the state's length: 0.25 s into a 0.5 s state is phase 0.5, or
// second 1 of a 2 s clip.
void Animator::applyState(size_t li, int state, double time, float weight) {
  const AnimatorState& s = ctrl_->layers[li].states[static_cast<size_t>(state)];
  ClipBinding& b = layers_[li].bindings[static_cast<size_t>(state)];
  if (!b.bound()) return;
  double phase = time / s.length;
  phase = s.loop ? phase - std::floor(phase) : std::min(phase, 1.0);
  b.apply(static_cast<float>(phase * b.clip()->length), weight);
}

// Only Greater and Less look at the float half. With 2.4 against 2, a float parameter is greater,
// while the rounded 2 is not.
bool Animator::holds(const AnimatorCondition& c) const {
  const Param& p = params_[static_cast<size_t>(c.param)];
  bool isFloat = ctrl_->parameters[static_cast<size_t>(c.param)].type == ParamType::Float;
  switch (c.op) {
    case ConditionOp::Equals: return p.i == static_cast<int>(c.threshold);
    case ConditionOp::NotEqual: return p.i != static_cast<int>(c.threshold);
    case ConditionOp::Greater: return isFloat ? p.f > c.threshold : p.i > static_cast<int>(c.threshold);
    case ConditionOp::Less: return isFloat ? p.f < c.threshold : p.i < static_cast<int>(c.threshold);
    case ConditionOp::IsTrue:
    case ConditionOp::Trigger: return p.i != 0;
    case ConditionOp::IsFalse: return p.i == 0;
  }
  return false;
}

void Animator::tick(double seconds) {
  if (!ensureController()) return;
  if (!bound_) bindAll();
  for (size_t li = 0; li < layers_.size(); ++li) {
    Layer& l = layers_[li];
    const AnimatorLayer& def = ctrl_->layers[li];
    // A state chosen by play() before the first tick is kept.
    if (l.state < 0) enter(l, def.defaultState, 0.f);
    l.time += seconds * def.states[static_cast<size_t>(l.state)].speed * speed;
    if (l.fromState >= 0) {
      l.fromTime += seconds * def.states[static_cast<size_t>(l.fromState)].speed * speed;
      // Fades count plain seconds, unaffected by the state's speed or the animator's.
      l.fade += seconds;
      // Ending the fade here keeps the share computed below under 1.
      if (l.fade >= l.fadeLength) l.fromState = -1;
    }
    // At most one transition per layer and frame, so a cycle of transitions cannot spin.
    for (const AnimatorTransition& t : def.transitions) {
      // The self check covers any-state transitions only; one that names its source may lead back
      // to the same state and restart it.
      if (t.from >= 0 ? t.from != l.state : (t.to == l.state && !t.canTransitionToSelf)) continue;
      // The small tolerance lets a clock that rounding left just short of the exit time still
      // fire.
      if (t.hasExitTime && rawNormalized(li) + 1e-6 < t.exitTime) continue;
      bool ok = true;
      for (const AnimatorCondition& c : t.conditions) ok = ok && holds(c);
      if (!ok) continue;
      // Triggers are spent only once all conditions hold, so a failed test leaves them raised.
      // Layers run in order, so a trigger taken by layer 0 is gone for layer 1.
      for (const AnimatorCondition& c : t.conditions)
        if (c.op == ConditionOp::Trigger) params_[static_cast<size_t>(c.param)] = {};
      enter(l, t.to, t.duration);
      break;
    }
    if (l.fromState >= 0) {
      // The state being left at full weight, the new one mixed over it by the share faded in.
      applyState(li, l.fromState, l.fromTime, 1.f);
      // For a 0.2 s fade ticked at 0.05 s, the shares are 0 on the frame it starts, then 0.25, 0.5
      // and 0.75.
      applyState(li, l.state, l.time, static_cast<float>(l.fade / l.fadeLength));
    } else {
      applyState(li, l.state, l.time, 1.f);
    }
  }
}

void Animator::onEnable() {
  engine().service<AnimationSystem>().add(*this);
  // Coming back after being switched off starts the layers over, as a reopened panel replays.
  if (wasDisabled_ && ctrl_) {
    for (size_t li = 0; li < layers_.size(); ++li) enter(layers_[li], ctrl_->layers[li].defaultState, 0.f);
    // Triggers raised before or during the pause must not fire on return; other parameters keep
    // their values.
    for (size_t i = 0; i < params_.size(); ++i)
      if (ctrl_->parameters[i].type == ParamType::Trigger) params_[i] = {};
  }
}

void Animator::onDisable() {
  wasDisabled_ = true;
  if (auto* s = engine().findService<AnimationSystem>()) s->remove(*this);
}

}  // namespace engine
