#pragma once
// Buttons that play a rewarded video: a generic one, 500 coins on the gun screen
// and 200 coins on the main menu.
#include "game/ads/AdPlacement.h"

namespace game {

class RewardedVideoAdz : public AdPlacement {
  KRV_COMPONENT(RewardedVideoAdz)
 public:
  /// What the generic button's reward writes; it gives nothing.
  static constexpr const char* kGiveRewardLine = "Give Your Reward Here";

  void ShowRewarded();
  void GiveReward();
  void CoinReward();
  /// Reward of CoinReward: 500 coins, the gun screen's balance, and its gun panel closed.
  void Cashback();
  void VideoReward();
  /// Reward of VideoReward: 200 coins and the main menu's balance.
  void CashHundred();
};

}  // namespace game
