#pragma once
// The main menu: coin balance, play (gun shop 3 s later) or map (level selection
// at once), the exit question, the outside links, and a rewarded video worth
// 1000 coins that a one-second countdown can also ask for by itself.
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class KRV_MainMenu : public engine::Component {
  KRV_COMPONENT(KRV_MainMenu)
 public:
  struct Shared {
    engine::Ref<KRV_MainMenu> Instan;  ///< the menu that started last; reward callbacks refresh its balance
  };
  KRV_SHARED(KRV_MainMenu)

 public:
  engine::Ref<engine::GameObject> loadingpannel;
  engine::Ref<engine::GameObject> BG;  ///< main content; its Animation is what MainAnim switches on
  engine::Ref<engine::GameObject> exitpanel;
  engine::Ref<engine::ui::Text> totalTxt;
  float time = 5;  ///< countdown value, seconds
  engine::Ref<engine::ui::Text> timeText;
  engine::Ref<engine::GameObject> timePanel;

  static constexpr int kCoinReward = 1000;
  static constexpr float kCountdownStart = 5;  ///< seconds

  void play();
  void PlayNextScene();
  void map();
  void Home();
  void ExitCalling();
  void Exit_Yes();
  void Exit_No();
  void MoreApp();
  void Rateus();
  void PrivacyCall();
  void MainAnim();
  void StartRewardedVideoCoin();
  void RewardedVideoTimerCoin();
  void NoThanks();

 protected:
  void start() override;

 private:
  void ExitDelayCall();
  void ShowCoinsReward();
  void RewardedVideoCoin();
  /// Pays the coin reward even when the menu that asked for it has gone with its scene.
  static void payCoinReward(engine::Engine& engine);
  void requestCoinVideo();
  engine::Routine startUp();
  engine::Routine countdownStep();

  engine::Ref<AdsManagerApplovin> mediation;
};

}  // namespace game
