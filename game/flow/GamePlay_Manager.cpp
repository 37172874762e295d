/*
 * Turns the countdown's end and the HUD's button names into panels, time scale and level counters.
 * Game_Time raises the shared isGameOver flag; update answers it with the fail panel and lowers
 * it, and GameComplete also needs it raised before it acts. In the other direction, the buttons
 * and GameComplete write Game_Time's ispause flag, where true lets the countdown run.
 */
#include "game/flow/GamePlay_Manager.h"

#include "engine/core/Engine.h"
#include "engine/math/Math.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/Game_Time.h"
#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(GamePlay_Manager, engine::Component)

void GamePlay_Manager::reflect(engine::TypeBuilder<GamePlay_Manager>& t) {
  t.field("pausePanal", &GamePlay_Manager::pausePanal)
      .field("GameWin", &GamePlay_Manager::GameWin)
      .field("GameFail", &GamePlay_Manager::GameFail)
      .field("ExitPanal", &GamePlay_Manager::ExitPanal)
      .field("GameFinish", &GamePlay_Manager::GameFinish)
      .field("minimap", &GamePlay_Manager::minimap)
      .field("heart", &GamePlay_Manager::heart)
      .shared("isGameOver", &Shared::isGameOver)
      .op("OnButtunClick", &GamePlay_Manager::OnButtunClick)
      .op("GameComplete", &GamePlay_Manager::GameComplete);
}

void GamePlay_Manager::update() {
  if (!shared().isGameOver) return;
  flow::setActive(*this, GameFail, true, "GameFail");
  log("overNow");
  // Lowering the flag makes this a single event; left up, each later update would show the panel
  // and stop time again.
  shared().isGameOver = false;
  flow::setActive(*this, minimap, false, "minimap");
  flow::setActive(*this, heart, false, "heart");
  engine().setTimeScale(0);
}

void GamePlay_Manager::OnButtunClick(std::string ButtonName) {
  // Bound by reference, so the assignments below reach Game_Time's shared flag directly.
  bool& running = Game_Time::shared(engine()).ispause;
  if (ButtonName == "PAUSE") {
    running = false;
    engine().setTimeScale(0);
    flow::setActive(*this, pausePanal, true, "pausePanal");
  } else if (ButtonName == "RESUME") {
    running = true;
    engine().setTimeScale(1);
    flow::setActive(*this, pausePanal, false, "pausePanal");
  } else if (ButtonName == "EXIT") {
    // EXIT and NO swap the win panel and the exit question, so one replaces the other.
    flow::setActive(*this, ExitPanal, true, "ExitPanal");
    flow::setActive(*this, GameWin, false, "GameWin");
  } else if (ButtonName == "NO") {
    flow::setActive(*this, GameWin, true, "GameWin");
    flow::setActive(*this, ExitPanal, false, "ExitPanal");
  } else if (ButtonName == "YES") {
    engine().device().quit();
  } else if (ButtonName == "RESTARTFAIL") {
    engine().setTimeScale(1);
    flow::setActive(*this, GameFail, false, "GameFail");
  } else if (ButtonName == "RESTARTWIN") {
    running = true;
    engine().setTimeScale(1);
    engine::Store& store = engine().store();
    // Takes back the step GameComplete made: a win at 3 stored 4, and this stores 3 again.
    store.setInt(krv::flow::kClevels, engine::math::saturatingAdd(store.getInt(krv::flow::kClevels), -1));
  } else if (ButtonName == "NEXT") {
    running = true;
    engine().setTimeScale(1);
  }
}

// Clevels (C) is the level being played and levels (N) the furthest reached. C below N is a replay
// and moves only C; C equal to N moves both. With C above N, no counter or panel changes and the
// flag stays up.
void GamePlay_Manager::GameComplete() {
  if (!shared().isGameOver) return;
  engine::Store& store = engine().store();
  const int32_t C = store.getInt(krv::flow::kClevels);
  const int32_t N = store.getInt(krv::flow::kLevels);
  Game_Time::shared(engine()).ispause = false;
  if (C < N) {
    // With N = 12, C = 4 becomes 5 and shows GameWin, while C = 10 goes back to 0 and shows
    // GameFinish.
    if (C >= 10) {
      store.setInt(krv::flow::kClevels, 0);
      flow::setActive(*this, GameFinish, true, "GameFinish");
    } else {
      store.setInt(krv::flow::kClevels, C + 1);
      flow::setActive(*this, GameWin, true, "GameWin");
    }
    shared().isGameOver = false;
  } else if (C == N) {
    store.setInt(krv::flow::kLevels, engine::math::saturatingAdd(N, 1));
    const int32_t newC = engine::math::saturatingAdd(C, 1);
    store.setInt(krv::flow::kClevels, newC);
    // With C and N both 9, levels becomes 10, and Clevels wraps to 0 with GameFinish.
    if (newC >= 10) {
      store.setInt(krv::flow::kClevels, 0);
      flow::setActive(*this, GameFinish, true, "GameFinish");
    } else {
      flow::setActive(*this, GameWin, true, "GameWin");
    }
    shared().isGameOver = false;
  }
}

}  // namespace game
