#pragma once
// A panel that slides: when it becomes active it moves its anchored position to (0, 0), when it
// is deactivated to (3000, 0), off the screen to the right. Each move waits 1 s, takes 1 s,
// springs into place and runs in real time, so it moves while the game is paused.
#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace game {

class ChaptersMoveAnimation : public engine::Component {
  KRV_COMPONENT(ChaptersMoveAnimation)
 public:
  static constexpr double kDelay = 1.0;     ///< seconds of real time before a move
  static constexpr double kDuration = 1.0;  ///< seconds of real time a move takes
  static constexpr engine::Vec2 kShown{0.f, 0.f};
  static constexpr engine::Vec2 kHidden{3000.f, 0.f};

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void slideTo(engine::Vec2 target);
};

}  // namespace game
