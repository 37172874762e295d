#pragma once
// The vehicle shop: one model at a time with its stats panel and name
// plate; next wraps after the last model, previous stops at model 0. Models 1..4
// are bought with coins or unlocked by a rewarded video and share their
// ownership keys "Gun1".."Gun4" with the first guns; the rest are always owned.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class Cycle_Selection : public engine::Component {
  KRV_COMPONENT(Cycle_Selection)
 public:
  struct Shared {
    int activeObjectIdx = 0;  ///< nothing changes it: the gun recorded by selectmode is always index 0 + 2
  };
  KRV_SHARED(Cycle_Selection)

 public:
  engine::Ref<engine::GameObject> CarsBuy;
  engine::Ref<engine::GameObject> watchVideoToBuy;
  std::vector<engine::Ref<engine::GameObject>> Cars_Model;
  std::vector<int> prices;  ///< coins
  std::vector<engine::Ref<engine::GameObject>> specification;
  std::vector<engine::Ref<engine::GameObject>> gunnames;
  engine::Ref<engine::GameObject> Selectbtn;
  engine::Ref<engine::GameObject> LowCashText;
  engine::Ref<engine::GameObject> LockImage;
  engine::Ref<engine::ui::Text> cash;
  engine::Ref<engine::ui::Text> CashRequired;
  engine::Ref<engine::GameObject> loading;
  engine::Ref<engine::GameObject> loading2;
  /// "OWNED", beside the price, shown while the shown model is owned. Optional.
  engine::Ref<engine::GameObject> ownedBadge;

  static constexpr int kCoinReward = 500;
  static constexpr double kSceneDelay = 3;  ///< seconds of game time
  static constexpr double kVideoDelay = 7;  ///< seconds of game time

  void NextModleBtn();
  void PreviousModleBtn();
  void CarCheck();
  void buy_Cars();
  void Cars_Selected();
  void selectmode();
  void Delayselectmode();
  void gotomap();
  void DelayNextScene();
  void back();
  void Mainmode();
  void LoadVideoCycle();
  void RewardedVideoCycle();
  void LoadVideoCoins();
  void RewardedVideoWithTimer();
  void NoThanks();
  void ShowRewarded();

 protected:
  void onEnable() override;
  void start() override;
  void onDisable() override;

 private:
  void ShowVideoCycle();
  void ShowVideo();
  void textoff();

  /// Models 1..4 are locked while their key holds 0.
  bool locked(int model);
  void showModel(bool on);
  /// Pays the 500 coins even when the screen that asked has gone.
  static void payCoinReward(engine::Engine& engine, engine::Ref<Cycle_Selection> screen);

  int c_no = 0;
  int spe_no = 0;
  engine::Ref<AdsManagerApplovin> mediation;
};

}  // namespace game
