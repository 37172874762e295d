/*
 * Plays rewarded videos and pays their rewards, two of them in coins. Each button method hands
 * requestRewardedVideo both a reward method of this class and a file-local function that needs
 * only the engine. The reward method just calls that same function, so either route ends in the
 * same payment. A payment changes the stored coins first and then refreshes whichever screen shows
 * them.
 */
#include "game/ads/RewardedVideoAdz.h"

#include "game/ads/AdRequests.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/KRV_GunSelection.h"
#include "game/menus/KRV_MainMenu.h"
#include "game/menus/MenuSupport.h"

namespace game {

KRV_REGISTER(RewardedVideoAdz, AdPlacement)
void RewardedVideoAdz::reflect(engine::TypeBuilder<RewardedVideoAdz>& t) {
  t.op("ShowRewarded", &RewardedVideoAdz::ShowRewarded)
      .op("GiveReward", &RewardedVideoAdz::GiveReward)
      .op("CoinReward", &RewardedVideoAdz::CoinReward)
      .op("Cashback", &RewardedVideoAdz::Cashback)
      .op("VideoReward", &RewardedVideoAdz::VideoReward)
      .op("CashHundred", &RewardedVideoAdz::CashHundred);
}

namespace {

constexpr int32_t kCashbackCoins = 500;
constexpr int32_t kCashHundredCoins = 200;  // the name is the placement's; it has always paid 200

// Rewards are paid through the screens' class-wide instances of the run, not through this
// component, so a reward that arrives after the button's scene has gone is still paid.
void payCashback(engine::Engine& e) {
  // Coins are added before the gun screen is looked up, so without that screen the 500 are still
  // paid and only the refresh is skipped.
  int32_t coins = menus::addCoins(e.store(), kCashbackCoins);
  if (KRV_GunSelection* gun = KRV_GunSelection::shared(e).ins_Gun.get()) {
    if (gun->totalEarningTxt) gun->totalEarningTxt->setText(krv::flow::coinText(coins));
    // Runs even when the balance label is missing, since only the text depends on it.
    gun->nobuy();
  }
}

void payTwoHundredCoins(engine::Engine& e) {
  int32_t coins = menus::addCoins(e.store(), kCashHundredCoins);
  // Either a missing menu or a missing label skips just the text; the 200 coins are already added.
  if (KRV_MainMenu* menu = KRV_MainMenu::shared(e).Instan.get())
    if (menu->totalTxt) menu->totalTxt->setText(krv::flow::coinText(coins));
}

void logGiveReward(engine::Engine& e) { e.log().write(RewardedVideoAdz::kGiveRewardLine); }

}  // namespace

void RewardedVideoAdz::ShowRewarded() {
  requestRewardedVideo(*this, mediation, &RewardedVideoAdz::GiveReward, logGiveReward);
}

void RewardedVideoAdz::GiveReward() { logGiveReward(engine()); }

void RewardedVideoAdz::CoinReward() {
  if (requestRewardedVideo(*this, mediation, &RewardedVideoAdz::Cashback, payCashback)) log("Cashback");
}

void RewardedVideoAdz::Cashback() { payCashback(engine()); }

void RewardedVideoAdz::VideoReward() {
  if (requestRewardedVideo(*this, mediation, &RewardedVideoAdz::CashHundred, payTwoHundredCoins)) log("Cashback");
}

void RewardedVideoAdz::CashHundred() { payTwoHundredCoins(engine()); }

}  // namespace game
