#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace engine {

namespace {
// Every run animates: the system is there before the first scene's Animators wake.
void install(Engine& e) { e.service<AnimationSystem>(); }
const InstallerRegistrar installer(&install);
}  // namespace

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
  animators_.reserve(64);
  engine_.addSystem(*this, Phase::Systems, kOrder);
}

AnimationSystem::~AnimationSystem() { engine_.removeSystem(*this); }

void AnimationSystem::add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) {
  auto it = std::find(animators_.begin(), animators_.end(), &a);
  if (it == animators_.end()) return;
  if (running_) {
    *it = nullptr;  // the loop in run() is walking this list
    holes_ = true;
  } else {
    animators_.erase(it);
  }
}

void AnimationSystem::run(Engine& e, Phase) {
  running_ = true;
  const Clock& clock = e.time();
  // Indexing, not iterators: a clip's field setter may enable another Animator.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a && a->isActiveAndEnabled()) a->tick(a->unscaledTime ? clock.unscaledDeltaTime : clock.deltaTime);
  }
  running_ = false;
  if (holes_) {
    std::erase(animators_, nullptr);
    holes_ = false;
  }
}

}  // namespace engine
