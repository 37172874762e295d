#pragma once
// Advances every enabled Animator once per frame, in the engine systems phase after navigation,
// and plays the clip of every playing ui::Animation (the simple switchable animation).
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipBinding.h"
#include "engine/core/Engine.h"

namespace engine {

class Animator;
namespace ui {
class Animation;
}

class AnimationSystem : public System {
 public:
  static constexpr int kOrder = 10;  ///< after navigation agents, before tweens

  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem() override;
  void run(Engine& engine, Phase phase) override;

  void add(Animator& animator);
  void remove(Animator& animator);

  /// A ui::Animation that became active; in Clip mode its clip plays (in game time) while it is
  /// playing, from the start each time it starts. A clip that does not loop holds its last pose
  /// and stops the Animation (isPlaying turns false). The built-in motions are not played here.
  void addClipPlayer(ui::Animation& animation);
  void removeClipPlayer(ui::Animation& animation);
  /// Where a ui::Animation's `clip` names its file: a path under content/ as given, or a bare
  /// name as anim/clips/<name>.json.
  static std::string clipPath(const std::string& clip);

 private:
  struct ClipPlayer {
    Ref<ui::Animation> animation;
    std::string clip;  // the `clip` value the binding was made for
    ClipBinding binding;
    double time = 0;   // seconds since it started playing
    bool wasPlaying = false;
  };
  void play(ClipPlayer& p, double dt);

  Engine& engine_;
  std::vector<std::unique_ptr<ClipPlayer>> players_;
  std::vector<Animator*> animators_;  // removed ones become null while a frame runs through them
  bool running_ = false;
  bool holes_ = false;
};

}  // namespace engine
