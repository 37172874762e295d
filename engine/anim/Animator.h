#pragma once
// Plays an animation controller on its object: parameters set by the game, a current state
// per layer with its normalised time, and the state's clip driving reflected fields.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipBinding.h"
#include "engine/core/Component.h"

namespace engine {

class Animator : public Component {
  KRV_COMPONENT(Animator)
 public:
  std::string controller;     ///< path of the controller under content/, e.g. "anim/player.json"
  float speed = 1;            ///< multiplies every state's playback rate
  bool unscaledTime = false;  ///< advance in real time, so menus animate while the game is paused

  /// A controller built in code instead of `controller` (tools and tests).
  void setController(std::shared_ptr<const AnimatorController> c);
  /// The controller in use; null when none is set or it could not be loaded (logged).
  const AnimatorController* controllerAsset();

  // Parameters. An unknown name is logged once and otherwise ignored; it reads as 0 / false.
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name);
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name);
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name);
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);

  /// Name of the current state of `layer`; empty before the first update or without a controller.
  /// During a cross-fade it is already the state faded to.
  const std::string& currentState(int layer = 0) const;
  /// Time in the current state over its length: wraps for a looping state, passes 1 and keeps
  /// growing for one that does not (its clip holds its last pose).
  float normalizedTime(int layer = 0) const;
  bool isInState(std::string_view name, int layer = 0) const;
  int layerCount() const { return static_cast<int>(layers_.size()); }

  /// Jumps to a state at its start; an unknown state is logged and ignored.
  void play(std::string_view state, int layer = 0);
  /// Binds the clips again, for when the animated children changed.
  void rebind() { bound_ = false; }

  /// Advances every layer by `seconds` (the animation system calls this each frame).
  void tick(double seconds);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  struct Param {
    int i = 0;
    float f = 0;
  };
  struct Layer {
    int state = -1;
    double time = 0;  // seconds in the current state, not wrapped
    int fromState = -1;   // the state being faded out of; -1 when no fade runs
    double fromTime = 0;  // seconds in that state
    double fade = 0, fadeLength = 0;  // seconds into the fade, and how long it lasts
    std::vector<ClipBinding> bindings;  // one per state of the layer
  };

  bool ensureController();
  void reset();
  void bindAll();
  Param* param(std::string_view name);
  void enter(Layer& layer, int state, float fade);
  void applyState(size_t layer, int state, double time, float weight);
  bool holds(const AnimatorCondition& c) const;
  double rawNormalized(size_t layer) const;
  void setTriggerOp(std::string name) { setTrigger(name); }
  void resetTriggerOp(std::string name) { resetTrigger(name); }
  void playOp(std::string name) { play(name); }

  std::shared_ptr<const AnimatorController> ctrl_;
  std::string loadedPath_;
  bool loadTried_ = false;
  bool bound_ = false;
  bool wasDisabled_ = false;
  std::vector<Param> params_;
  std::vector<Layer> layers_;
  std::vector<std::string> warned_;  // unknown parameter names already logged
};

}  // namespace engine
