#pragma once
// The mode panel: four mode buttons that record "mode" and, after a 7-second
// loading pause ending in an interstitial, open that mode's level panel; and the
// three lock overlays that a rewarded video removes for good.
#include <vector>

#include "engine/core/Engine.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class vornENV : public engine::Component {
  KRV_COMPONENT(vornENV)
 public:
  engine::Ref<engine::GameObject> showalert;
  engine::Ref<engine::GameObject> playBtn;
  engine::Ref<engine::GameObject> modeselect;
  engine::Ref<engine::GameObject> loadingpnl;
  std::vector<engine::Ref<engine::GameObject>> levelpannel;  ///< level panels of modes 1..4
  engine::Ref<engine::GameObject> mode1unlockvideo;
  engine::Ref<engine::GameObject> mode2unlockvideo;
  engine::Ref<engine::GameObject> mode3unlockvideo;

  static constexpr double kLoadingPause = 7;  ///< seconds of game time

  void Envbtn1();
  void Envbtn2();
  void Envbtn3();
  void Envbtn4();
  void DelayEnvBtn();
  void ModeUnlockWatchVideo();
  void Mode2UnlockWatchVideo();
  void Mode3UnlockWatchVideo();

 protected:
  void awake() override;
  void start() override;

 private:
  void DelayEnvBtn2();
  void DelayEnvBtn3();
  void DelayEnvBtn4();
  void ShowModeReward();
  void ShowMode2Reward();
  void ShowMode3Reward();
  void RewardedVideoMode();
  void RewardedGiveVideoMode2();
  void RewardedGiveVideoMode3();

  void showInterstitial();
  void setPanel(int index, bool on);
  /// Asks for the unlock video of lockable mode `n` (1..3).
  void requestUnlock(int n);
  /// Writes the unlock of lockable mode `n` and hides its overlay if this panel is still there.
  static void unlockMode(engine::Engine& engine, engine::Ref<vornENV> panel, int n);
  engine::Ref<engine::GameObject>& overlay(int n);

  engine::Ref<AdsManagerApplovin> mediation;
};

}  // namespace game
