/*
 * The handlers here switch panels, open outside links, load scenes or quit. A coin video takes one
 * path whether a button or the countdown asks for it: requestCoinVideo registers two callbacks,
 * and both end in payCoinReward. That function stores the coins first and then refreshes the
 * balance text through the shared Instan, which start must have set for the text to follow.
 */
#include "game/menus/KRV_MainMenu.h"

#include "game/ads/AdRequests.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/MenuSupport.h"

namespace game {

using namespace krv::flow;

KRV_REGISTER(KRV_MainMenu, engine::Component)

void KRV_MainMenu::reflect(engine::TypeBuilder<KRV_MainMenu>& t) {
  // The op strings are also the names that invoke is given, such as "PlayNextScene" in play, so a
  // renamed op needs the same change at its invoke call.
  t.field("loadingpannel", &KRV_MainMenu::loadingpannel)
      .field("BG", &KRV_MainMenu::BG)
      .field("exitpanel", &KRV_MainMenu::exitpanel)
      .field("totalTxt", &KRV_MainMenu::totalTxt)
      .shared("Instan", &Shared::Instan)
      .field("time", &KRV_MainMenu::time)
      .field("timeText", &KRV_MainMenu::timeText)
      .field("timePanel", &KRV_MainMenu::timePanel)
      .op("play", &KRV_MainMenu::play)
      .op("PlayNextScene", &KRV_MainMenu::PlayNextScene)
      .op("map", &KRV_MainMenu::map)
      .op("Home", &KRV_MainMenu::Home)
      .op("ExitCalling", &KRV_MainMenu::ExitCalling)
      .privateOp("ExitDelayCall", &KRV_MainMenu::ExitDelayCall)
      .op("Exit_Yes", &KRV_MainMenu::Exit_Yes)
      .op("Exit_No", &KRV_MainMenu::Exit_No)
      .op("MoreApp", &KRV_MainMenu::MoreApp)
      .op("Rateus", &KRV_MainMenu::Rateus)
      .op("PrivacyCall", &KRV_MainMenu::PrivacyCall)
      .op("MainAnim", &KRV_MainMenu::MainAnim)
      .op("StartRewardedVideoCoin", &KRV_MainMenu::StartRewardedVideoCoin)
      .privateOp("ShowCoinsReward", &KRV_MainMenu::ShowCoinsReward)
      .privateOp("RewardedVideoCoin", &KRV_MainMenu::RewardedVideoCoin)
      .op("RewardedVideoTimerCoin", &KRV_MainMenu::RewardedVideoTimerCoin)
      .op("NoThanks", &KRV_MainMenu::NoThanks);
}

void KRV_MainMenu::start() {
  mediation = engine().findObjectOfType<AdsManagerApplovin>();
  shared().Instan = this;
  flow::setText(*this, totalTxt, coinText(engine().store().getInt(kCoins)), "totalTxt");
  startRoutine(startUp());
}

engine::Routine KRV_MainMenu::startUp() {
  engine().setTimeScale(1);
  co_await engine::wait::seconds(1);
}

void KRV_MainMenu::play() {
  flow::setActive(*this, loadingpannel, true, "loadingpannel");
  invoke("PlayNextScene", 3);
}

void KRV_MainMenu::PlayNextScene() { engine().loadScene(kGunSelectionScene); }
void KRV_MainMenu::map() { engine().loadScene(kLevelSelectionScene); }
void KRV_MainMenu::Home() { engine().loadScene(kMainMenuScene); }

void KRV_MainMenu::ExitCalling() {
  flow::setActive(*this, BG, false, "BG");
  flow::setActive(*this, exitpanel, true, "exitpanel");
}

void KRV_MainMenu::ExitDelayCall() {
  flow::setActive(*this, loadingpannel, false, "loadingpannel");
  flow::setActive(*this, exitpanel, true, "exitpanel");
}

void KRV_MainMenu::Exit_Yes() { engine().device().quit(); }

void KRV_MainMenu::Exit_No() {
  flow::setActive(*this, exitpanel, false, "exitpanel");
  flow::setActive(*this, BG, true, "BG");
}

void KRV_MainMenu::MoreApp() { menus::openSettingsLink(engine(), menus::kDeveloperPageLink); }
void KRV_MainMenu::Rateus() { menus::openSettingsLink(engine(), menus::kStorePageLink); }
void KRV_MainMenu::PrivacyCall() { menus::openSettingsLink(engine(), menus::kPrivacyPolicyLink); }

void KRV_MainMenu::MainAnim() {
  if (BG) flow::enableAnimation(*this, BG.get(), true, "BG");
  else flow::missing(*this, "BG");
}

void KRV_MainMenu::StartRewardedVideoCoin() { ShowCoinsReward(); }

void KRV_MainMenu::ShowCoinsReward() {
  flow::setActive(*this, loadingpannel, false, "loadingpannel");
  requestCoinVideo();
}

void KRV_MainMenu::requestCoinVideo() {
  // Both callbacks pay the same reward. The second is static and takes only the engine, so it does
  // not depend on this menu.
  requestRewardedVideo(*this, mediation, &KRV_MainMenu::RewardedVideoCoin, payCoinReward);
}

void KRV_MainMenu::RewardedVideoCoin() { payCoinReward(engine()); }

// The sum is stored before the menu is looked up, so with no menu left only the text refresh is
// skipped. The menu found may be a newer one than the one that asked.
void KRV_MainMenu::payCoinReward(engine::Engine& eng) {
  int32_t coins = menus::addCoins(eng.store(), kCoinReward);
  if (KRV_MainMenu* menu = eng.sharedValues<Shared>().Instan.get())
    flow::setText(*menu, menu->totalTxt, coinText(coins), "totalTxt");
}

void KRV_MainMenu::RewardedVideoTimerCoin() { startRoutine(countdownStep()); }

// One step of the countdown: it waits a second, lowers time and starts the next step as a new
// routine. From 5 the text shows 4, 3, 2, 1, 0, and the sixth step finds 0 and asks for the video.
engine::Routine KRV_MainMenu::countdownStep() {
  co_await engine::wait::seconds(1);
  if (time > 0) {
    time -= 1;
    flow::setText(*this, timeText, menus::shortestDecimal(time), "timeText");
    RewardedVideoTimerCoin();
    co_return;
  }
  requestCoinVideo();
  stopAllRoutines();
  flow::setActive(*this, timePanel, false, "timePanel");
  // time is down to 0 by now; without the reset the next countdown would ask for the video after a
  // single second.
  time = kCountdownStart;
}

void KRV_MainMenu::NoThanks() {
  time = kCountdownStart;
  // Drops the pending countdown step, which would otherwise go on towards the video request.
  stopAllRoutines();
  flow::setActive(*this, timePanel, false, "timePanel");
}

}  // namespace game
