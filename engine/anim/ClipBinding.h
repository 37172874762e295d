#pragma once
// A clip bound to one animated object: each curve resolved once to a component and a typed
// slot of the field it drives (engine/core/Reflection.h), so that playing the clip only samples
// numbers and hands them to the field's setter: no JSON, no std::function, no allocation.
//
// This is how a skeleton is animated: its bones are the objects under the animated one, each
// bone's curves name its path and drive Transform's `localPosition`, `localRotation` (whole
// rotations, slerped) and `localScale`; the transforms cache their world poses for whoever
// reads them after the pose (a skinning pass, a gun in a hand).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class GameObject;
class Log;

class ClipBinding {
 public:
  /// Resolves the clip's curves under `root`; curves whose target is missing are logged and left out.
  void bind(std::shared_ptr<const AnimationClip> clip, GameObject& root, Log& log);
  /// Writes every bound field at clip time `seconds`. Below a `weight` of 1 each field moves
  /// that share of the way from what it holds to the clip's value (a cross-fade). Allocates nothing.
  void apply(float seconds, float weight = 1.f);
  bool bound() const { return clip_ != nullptr; }
  const AnimationClip* clip() const { return clip_.get(); }

 private:
  struct Channel {
    const AnimationCurve* curve;
    int axis;       // -1: the whole value
    bool rotation;  // a whole rotation, slerped
    uint32_t hint;  // the curve's segment at the last sample
  };
  struct Target {
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    FieldSlot slot;
    // What the slot is handed: shaped once at bind time and then only rewritten in place.
    // Vector components without a curve keep the value they had when the clip was bound.
    float values[4] = {0, 0, 0, 0};
    uint32_t firstChannel = 0, channelCount = 0;
    int width = 1;          // numbers the field takes
    bool rotation = false;  // a quaternion field
  };

  std::shared_ptr<const AnimationClip> clip_;
  std::vector<Target> targets_;
  std::vector<Channel> channels_;  // grouped by target
};

}  // namespace engine
