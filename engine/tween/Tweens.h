#pragma once
// Tweens of UI rectangles: an anchored position moves to a target over a duration after a
// delay, with an ease, in game time (stands still at time scale 0) or in real time.
// Runs in the engine systems phase after animation.
//
//   engine.service<Tweens>().move(panel, {0, -40}, 0.5).delay(0.2).ease(Ease::Spring).realTime()
//       .onComplete([] { ... });
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Tweens;

/// A handle to set up or stop one tween; harmless once the tween has ended.
class TweenRef {
 public:
  TweenRef(Tweens& owner, uint64_t id) : owner_(&owner), id_(id) {}
  TweenRef& delay(double seconds);
  TweenRef& ease(Ease e);
  /// Real time instead of game time, so it runs while the game is paused.
  TweenRef& realTime(bool on = true);
  /// Runs once when the tween reaches its target (not when it is cancelled or its target dies).
  TweenRef& onComplete(std::function<void()> fn);
  /// Calls the named public operation of `target` on completion, if it still exists then.
  TweenRef& onComplete(Component& target, std::string operation);
  bool active() const;
  void cancel();
  uint64_t id() const { return id_; }

 private:
  Tweens* owner_;
  uint64_t id_;
};

class Tweens : public System {
 public:
  static constexpr int kOrder = 20;

  explicit Tweens(Engine& engine);
  ~Tweens() override;
  void run(Engine& engine, Phase phase) override;

  /// Moves `rect`'s anchored position from where it is when the delay ends to `target`
  /// (UI units) over `duration` seconds.
  TweenRef move(ui::RectTransform& rect, Vec2 target, double duration);
  bool active(uint64_t id) const;
  void cancel(uint64_t id);
  /// Stops every tween of `rect`; none of their completions run.
  void cancel(const ui::RectTransform& rect);
  bool isTweening(const ui::RectTransform& rect) const;

 private:
  friend class TweenRef;
  struct Tween {
    uint64_t id = 0;
    Ref<ui::RectTransform> rect;
    Vec2 from{0.f}, to{0.f};  // UI units
    double duration = 0;      // seconds
    double delay = 0;         // seconds
    double elapsed = 0;       // seconds, including the delay
    Ease ease = Ease::Linear;
    bool realTime = false;
    bool started = false;
    bool done = false;
    std::function<void()> complete;
    Ref<Component> completeTarget;
    std::string completeOp;
  };
  Tween* find(uint64_t id);
  const Tween* find(uint64_t id) const;

  Engine& engine_;
  std::vector<Tween> tweens_;
  uint64_t nextId_ = 1;
};

}  // namespace engine
