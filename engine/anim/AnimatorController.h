#pragma once
// An animation controller as data (content/anim/*.json): parameters, layers, states
// and the transitions between them.
//
//   { "parameters": [ {"name": "Mode", "type": "int", "default": 0}, {"name": "Fire", "type": "trigger"} ],
//     "layers": [ { "name": "Base", "default": "Idle",
//       "states": [ {"name": "Idle", "clip": "anim/clips/idle.json", "loop": true},
//                   {"name": "Shoot", "clip": {...inline clip...}, "length": 0.3, "speed": 1} ],
//       "transitions": [
//         {"from": "*", "to": "Shoot", "conditions": [{"param": "Fire"}]},
//         {"from": "Shoot", "to": "Idle", "exitTime": 1, "duration": 0.2},
//         {"from": "Idle", "to": "Run", "conditions": [{"param": "Mode", "op": "equals", "value": 1}]} ] } ] }
//
// Condition ops: int equals / notEqual / greater / less; float greater / less; bool true / false;
// a trigger needs no op and is consumed when its transition fires. "from": "*" is any state.
// "duration" cross-fades the new state in over that many seconds (the state left keeps playing
// under it); without it the change is a cut.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

enum class ParamType { Int, Float, Bool, Trigger };
enum class ConditionOp { Equals, NotEqual, Greater, Less, IsTrue, IsFalse, Trigger };

struct AnimatorParameter {
  std::string name;
  ParamType type = ParamType::Int;
  float defaultValue = 0;  ///< ints and bools are kept as whole numbers
};

struct AnimatorCondition {
  int param = 0;  ///< index into the controller's parameters
  ConditionOp op = ConditionOp::Trigger;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  ///< state index in the layer, -1 for any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  ///< normalised time of the source state at which it may fire
  bool canTransitionToSelf = false;  ///< only for any-state transitions
  float duration = 0;  ///< seconds the new state is cross-faded in over the old one; 0 cuts
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  ///< may be empty
  float length = 1;  ///< seconds
  bool loop = false;
  float speed = 1;   ///< playback rate, >= 0
};

struct AnimatorLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  ///< any-state ones first, each group in file order
};

class AnimatorController : public Asset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int findParameter(std::string_view name) const;
  int findState(int layer, std::string_view name) const;

  /// Loads a clip named by path when a state names one (instead of an inline clip).
  using ClipLoader = std::function<std::shared_ptr<const AnimationClip>(const std::string& path)>;
  /// Reads a controller from JSON; `where` names the source in messages. Throws AnimError.
  static AnimatorController parse(const Json& json, const std::string& where, const ClipLoader& loadClip);
};

}  // namespace engine
