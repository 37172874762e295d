#pragma once
// The level's countdown: counts the time limit down once per second of game time, shows it
// as minutes and seconds, and raises the game-over flag when it reaches zero.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

namespace game {

class Game_Time : public engine::Component {
  KRV_COMPONENT(Game_Time)
 public:
  struct Shared {
    bool ispause = true;  ///< the countdown runs (despite the name); set again at every level start
  };
  KRV_SHARED(Game_Time)

 public:
  std::vector<int> play_time;  ///< time limit in seconds per level index 0..9, shared by the four modes
  int PT = 0;                  ///< remaining seconds
  float TL = 0.f;              ///< remaining seconds as last displayed, never below 0 after the frame's check
  engine::Ref<engine::ui::Text> timetext;

  /// "M:SS" for a number of seconds; 0:00 for zero or less.
  static void format(int seconds, char (&out)[16]);

 protected:
  void start() override;
  void update() override;

 private:
  engine::Routine Countdown();
  char text_[16] = {};
};

}  // namespace game
