/*
 * Counts a level's time limit down and reports its end. start takes the limit for the level
 * LevelChoice gives, the Countdown routine lowers PT, and update displays it and raises
 * GamePlay_Manager's isGameOver at zero.
 */
#include "game/flow/Game_Time.h"

#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/GamePlay_Manager.h"
#include "game/flow/LevelChoice.h"
#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(Game_Time, engine::Component)

void Game_Time::reflect(engine::TypeBuilder<Game_Time>& t) {
  t.field("play_time", &Game_Time::play_time)
      .field("PT", &Game_Time::PT)
      .field("TL", &Game_Time::TL)
      .field("timetext", &Game_Time::timetext)
      .shared("ispause", &Shared::ispause);
}

void Game_Time::format(int seconds, char (&out)[16]) {
  // A limit of zero or less reads 0:00 rather than a negative clock.
  const int s = seconds > 0 ? seconds : 0;
  // 125 seconds gives "2:05"; even the largest int needs only 11 characters, so 16 is enough.
  std::snprintf(out, sizeof out, "%d:%02d", s / 60, s % 60);
}

void Game_Time::start() {
  shared().ispause = true;
  engine().device().setScreenNeverSleeps(true);
  const LevelChoice choice = LevelChoice::read(engine().store());
  // LevelChoice keeps the level at 0 or above, so the cast is sound; a short list leaves PT at its
  // scene value.
  if (static_cast<size_t>(choice.level) < play_time.size()) {
    PT = play_time[static_cast<size_t>(choice.level)];
  } else {
    log("error: Game_Time: play_time has no entry " + std::to_string(choice.level) + " (it holds " +
        std::to_string(play_time.size()) + "); the countdown starts from " + std::to_string(PT));
  }
  startRoutine(Countdown(), "Countdown");
}

engine::Routine Game_Time::Countdown() {
  while (true) {
    co_await engine::wait::seconds(1);
    // While the flag is down the routine keeps ticking without subtracting, so resuming needs no
    // restart.
    if (shared().ispause) PT -= 1;
  }
}

void Game_Time::update() {
  TL = static_cast<float>(PT);
  format(PT, text_);
  flow::show(timetext, text_);
  if (TL <= 0.f) TL = 0.f;
  // The clamp above makes the exact comparison with 0 valid. Lowering the flag afterwards keeps
  // the end from being reported every frame.
  if (shared().ispause && TL == 0.f) {
    GamePlay_Manager::shared(engine()).isGameOver = true;
    stopRoutines("Countdown");
    shared().ispause = false;
  }
}

}  // namespace game
