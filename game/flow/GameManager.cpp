/*
 * Runs the end of a level and the panels around it. killTargetReached hides part of the HUD and
 * schedules WinSequence, which opens the win panel, starts the Stars routine and stops game time.
 * Stars turns the shared head-shot count into lit stars and a saved rating, and Next moves the
 * saved level on. The methods share the engine's time scale: winning and pausing set it to 0, and
 * start, Resume and Home put it back to 1.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "game/ads/AdRequests.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/LevelChoice.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"

namespace game {

KRV_REGISTER(GameManager, engine::Component)

void GameManager::reflect(engine::TypeBuilder<GameManager>& t) {
  t.field("success", &GameManager::success)
      .field("pause", &GameManager::pause)
      .field("fail", &GameManager::fail)
      .field("loading", &GameManager::loading)
      .field("minimap", &GameManager::minimap)
      .field("heart", &GameManager::heart)
      .field("totalkills", &GameManager::totalkills)
      .field("totaltime", &GameManager::totaltime)
      .field("totatimetext", &GameManager::totatimetext)
      .field("totalkilltext", &GameManager::totalkilltext)
      .field("starsInGameplay", &GameManager::starsInGameplay)
      .field("button", &GameManager::button)
      .field("mediation", &GameManager::mediation)
      .shared("ins", &Shared::ins)
      .shared("totalHeadShot", &Shared::totalHeadShot)
      .op("NowSuccess", &GameManager::NowSuccess)
      .op("Next", &GameManager::Next)
      .op("next", &GameManager::next)
      .op("Restart", &GameManager::Restart)
      .op("Leave", &GameManager::Leave)
      .op("Home", &GameManager::Home)
      .op("Failed", &GameManager::Failed)
      .op("Pause", &GameManager::Pause)
      .op("Resume", &GameManager::Resume)
      .op("PauseFunction", &GameManager::PauseFunction)
      .privateOp("Homedelay", &GameManager::Homedelay)
      .privateOp("WinSequence", &GameManager::WinSequence);
}

void GameManager::awake() {
  mediation = engine().findObjectOfType<AdsManagerApplovin>();
  // With no ads manager found in the scene, the shared instance is used, and that may be empty as
  // well.
  if (!mediation) mediation = AdsManagerApplovin::shared(engine()).instance.get();
  shared().ins = this;
  // Stars rates the level by this count, so it has to begin at zero with each new GameManager.
  shared().totalHeadShot = 0;
}

// Restart and Next load a scene without touching the time scale, which a win or pause has left at
// 0, so it is restored here.
void GameManager::start() { engine().setTimeScale(1); }

void GameManager::update() { totaltime = static_cast<float>(engine().time().timeSinceSceneLoad()); }

std::string GameManager::timeLine(float seconds) {
  char buf[40];
  // Negative time is held at 00, and lround goes to the nearest second with halves rounded up, so
  // 59.5 reads 60.
  std::snprintf(buf, sizeof buf, " : %02ld Sec", std::lround(std::max(0.f, seconds)));
  return buf;
}

void GameManager::killTargetReached() {
  flow::setActive(*this, minimap, false, "minimap");
  flow::setActive(*this, heart, false, "heart");
  invoke("WinSequence", 5);
}

void GameManager::WinSequence() {
  flow::setActive(*this, button, false, "button");
  NowSuccess();
  flow::show(totalkilltext, " : " + std::to_string(totalkills));
  flow::show(totatimetext, timeLine(totaltime));
  // Stops the clock last. Anything started above that must still finish, such as Stars, can no
  // longer wait on game time.
  engine().setTimeScale(0);
}

void GameManager::NowSuccess() {
  flow::setActive(*this, success, true, "success");
  startRoutine(Stars(), "Stars");
}

void GameManager::showStar(int index) {
  engine::Transform* star = starsInGameplay ? starsInGameplay->transform().child(static_cast<size_t>(index)) : nullptr;
  if (star) star->gameObject().setActive(true);
  else log("error: GameManager: starsInGameplay has no star " + std::to_string(index));
}

engine::Routine GameManager::Stars() {
  const LevelChoice choice = LevelChoice::read(engine().store());
  // The count is read once, so the saved rating and the lit stars agree even if the routine waits
  // below.
  const int H = shared().totalHeadShot;
  // The latest win decides, even when it earns fewer stars than an earlier one.
  engine().store().setInt(krv::flow::starKey(choice.mode, choice.level), std::clamp(H, 0, 3));
  // Two head shots light stars 0 and 1. Five light star 0 here and the other two below, and the
  // stored rating is 3.
  if (H >= 1) showStar(0);
  if (H == 2) showStar(1);
  if (H >= 3) {
    // Real seconds are needed because WinSequence sets the time scale to 0 right after starting
    // this routine; a game-time wait would never end.
    if (choice.mode == 4) co_await engine::wait::realSeconds(0.75);
    showStar(1);
    showStar(2);
  }
}

void GameManager::Next() {
  const LevelChoice choice = LevelChoice::read(engine().store());
  // LevelChoice only gives modes 1..4, so keys is never null here.
  const krv::flow::ModeKeys* keys = krv::flow::modeKeys(choice.mode);
  // From the level actually played, so a stored level past the end cannot push the keys further.
  const int K = choice.level + 1;
  // One write, so a crash cannot leave the next level current but still locked.
  engine::Store& store = engine().store();
  // The max keeps a replay from locking levels again: winning level 2 with 6 unlocked makes 3
  // current and leaves 6 unlocked.
  store.setInts({{keys->currentLevel, K}, {keys->highestUnlocked, std::max(store.getInt(keys->highestUnlocked), K)}});
  // Level 9 is the last, so winning it gives K = 10 and leads to the level selection.
  if (K <= 9) {
    engine().loadScene(krv::flow::kGamePlayScene);
    levelmanager* lm = levelmanager::shared(engine()).ins.get();
    if (lm && lm->backgroundsound) lm->backgroundsound->stop();
  } else {
    engine().loadScene(krv::flow::kLevelSelectionScene);
  }
}

void GameManager::next() {
  const bool done = engine().store().getInt(krv::flow::modeKeys(1)->currentLevel) == 20;
  engine().loadScene(done ? krv::flow::kLevelSelectionScene : krv::flow::kGamePlayScene);
}

void GameManager::Restart() { engine().loadScene(krv::flow::kGamePlayScene); }

void GameManager::Leave() { engine().loadScene(krv::flow::kMainMenuScene); }

void GameManager::Home() {
  // Homedelay is scheduled in game time, so from a paused panel its 5 seconds would never pass
  // without this.
  engine().setTimeScale(1);
  flow::setActive(*this, loading, true, "loading");
  invoke("Homedelay", 5);
}

void GameManager::Homedelay() { engine().loadScene(krv::flow::kMainMenuScene); }

void GameManager::Failed() { flow::setActive(*this, fail, true, "fail"); }

void GameManager::Pause() {
  flow::setActive(*this, pause, true, "pause");
  engine().setTimeScale(0);
}

void GameManager::Resume() {
  flow::setActive(*this, pause, false, "pause");
  engine().setTimeScale(1);
}

void GameManager::PauseFunction() { DelayShowFunction(); }

void GameManager::DelayShowFunction() {
  flow::setActive(*this, loading, false, "loading");
  flow::setActive(*this, pause, true, "pause");
  engine().setTimeScale(0);
  if (mayShowAds(mediation, engine())) mediation->ShowInterstitial();
}

}  // namespace game
