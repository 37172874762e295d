#include "game/ads/RewardedVideoAdz.h"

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

// Rewards are paid through the screens' class-wide instances of the run, not through this
// component, so a reward that arrives after the button's scene has gone is still paid.
void payCashback(engine::Engine& e) {
  int32_t coins = menus::addCoins(e.store(), 500);
  if (KRV_GunSelection* gun = KRV_GunSelection::shared(e).ins_Gun.get()) {
    if (gun->totalEarningTxt) gun->totalEarningTxt->setText(krv::flow::coinText(coins));
    gun->nobuy();
  }
}

void payCashHundred(engine::Engine& e) {
  int32_t coins = menus::addCoins(e.store(), 200);
  if (KRV_MainMenu* menu = KRV_MainMenu::shared(e).Instan.get())
    if (menu->totalTxt) menu->totalTxt->setText(krv::flow::coinText(coins));
}

}  // namespace

void RewardedVideoAdz::ShowRewarded() {
  if (!mayShow()) return;
  engine::Ref<RewardedVideoAdz> self(this);
  mediation->ShowRewardedVideo([self] {
    if (self) self->GiveReward();
  });
}

void RewardedVideoAdz::GiveReward() { log("Give Your Reward Here"); }

void RewardedVideoAdz::CoinReward() {
  if (!mayShow()) return;
  mediation->ShowRewardedVideo([&e = engine()] { payCashback(e); });
  log("Cashback");
}

void RewardedVideoAdz::Cashback() { payCashback(engine()); }

void RewardedVideoAdz::VideoReward() {
  if (!mayShow()) return;
  mediation->ShowRewardedVideo([&e = engine()] { payCashHundred(e); });
  log("Cashback");
}

void RewardedVideoAdz::CashHundred() { payCashHundred(engine()); }

}  // namespace game
