#pragma once
// Advances every enabled Animator once per frame, in the engine systems phase after navigation.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Animator;

class AnimationSystem : public System {
 public:
  static constexpr int kOrder = 10;  ///< after navigation agents, before tweens

  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem() override;
  void run(Engine& engine, Phase phase) override;

  void add(Animator& animator);
  void remove(Animator& animator);

 private:
  Engine& engine_;
  std::vector<Animator*> animators_;  // removed ones become null while a frame runs through them
  bool running_ = false;
  bool holes_ = false;
};

}  // namespace engine
