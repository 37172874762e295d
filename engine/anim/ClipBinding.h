#pragma once
// A clip bound to one animated object: each curve resolved once to a component and the
// reflected field it drives, so that playing the clip only samples and writes.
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
  /// Writes every bound field at clip time `seconds`. Allocates nothing.
  void apply(float seconds);
  bool bound() const { return clip_ != nullptr; }
  const AnimationClip* clip() const { return clip_.get(); }

 private:
  struct Channel {
    const AnimationCurve* curve;
    int axis;  // -1: the whole (number) field
  };
  struct Target {
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    // The value handed to the field's setter, shaped once at bind time and then only rewritten in
    // place. Vector components without a curve keep the value they had when the clip was bound.
    Json value;
    ValueKind kind = ValueKind::Float;
    std::vector<Channel> channels;
  };

  std::shared_ptr<const AnimationClip> clip_;
  std::vector<Target> targets_;
  FieldContext context_;
};

}  // namespace engine
