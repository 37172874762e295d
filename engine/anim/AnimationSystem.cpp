#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Animation.h"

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

void AnimationSystem::addClipPlayer(ui::Animation& a) {
  for (auto& p : players_)
    if (p->animation.get() == &a) return;
  auto p = std::make_unique<ClipPlayer>();
  p->animation = &a;
  players_.push_back(std::move(p));
}

void AnimationSystem::removeClipPlayer(ui::Animation& a) {
  for (auto& p : players_)
    if (p->animation.get() == &a) p->animation = nullptr;  // dropped after the frame's pass
  if (!running_) std::erase_if(players_, [](const auto& p) { return !p->animation; });
}

std::string AnimationSystem::clipPath(const std::string& clip) {
  if (clip.find('/') != std::string::npos || clip.ends_with(".json")) return clip;
  return "anim/clips/" + clip + ".json";
}

void AnimationSystem::play(ClipPlayer& p, double dt) {
  ui::Animation& a = *p.animation;
  bool playing = a.isPlaying() && a.mode == ui::AnimationMode::Clip && !a.clip.empty();
  if (!playing) {
    p.wasPlaying = false;
    return;
  }
  if (p.clip != a.clip || !p.binding.bound()) {
    if (p.clip != a.clip) {
      p.clip = a.clip;
      auto clip = engine_.service<AnimationAssets>().clip(clipPath(a.clip));  // logged once when unusable
      p.binding.bind(std::move(clip), a.gameObject(), engine_.log());
    }
    if (!p.binding.bound()) return;
  }
  // Every start plays from the beginning; the frame it starts in counts, as for an Animator.
  p.time = p.wasPlaying ? p.time + dt : dt;
  p.wasPlaying = true;
  double length = p.binding.clip()->length;
  double t = p.time;
  if (length <= 0) {
    t = 0;
  } else if (a.loop) {
    t = std::fmod(t, length);
  } else if (t >= length) {
    t = length;
  }
  p.binding.apply(static_cast<float>(t));
  if (!a.loop && (length <= 0 || p.time >= length)) a.stop();  // a one-shot ends on its last pose
}

void AnimationSystem::run(Engine& e, Phase) {
  running_ = true;
  const Clock& clock = e.time();
  // Indexing, not iterators: a clip's field setter may enable another Animator.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (a && a->isActiveAndEnabled()) a->tick(a->unscaledTime ? clock.unscaledDeltaTime : clock.deltaTime);
  }
  for (size_t i = 0; i < players_.size(); ++i) {
    ClipPlayer& p = *players_[i];
    if (p.animation) play(p, clock.deltaTime);
  }
  running_ = false;
  std::erase_if(players_, [](const auto& p) { return !p->animation; });
  if (holes_) {
    std::erase(animators_, nullptr);
    holes_ = false;
  }
}

}  // namespace engine
