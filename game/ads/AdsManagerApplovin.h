#pragma once
// The game's one ads manager: initialises the SDK, keeps an interstitial and a
// rewarded video loaded (retrying with a growing pause, in game time), shows
// them on request, hands the reward to whoever asked for the video, and shows
// an app-open ad as soon as one loads.
//
// Callers check the network connection themselves before asking for an ad;
// only the app-open path checks it here.
#include <functional>
#include <string>

#include "engine/ads/AdTypes.h"
#include "engine/ads/AdsSdk.h"
#include "engine/core/Engine.h"

namespace game {

class AdsManagerApplovin : public engine::Component {
  KRV_COMPONENT(AdsManagerApplovin)
 public:
  using RewardUserDelegate = std::function<void()>;

  struct Shared {
    engine::Ref<AdsManagerApplovin> instance;  ///< the running manager, set once when it starts
    RewardUserDelegate NotifyReward;           ///< called when the rewarded video now shown earns its reward
  };
  KRV_SHARED(AdsManagerApplovin)

 public:
  // ---- as the scene sets them ----
  int retryAttempt = 0;  ///< consecutive failed loads, interstitial and rewarded together
  std::string LovinBanner;
  std::string LovinMrec;
  std::string LovinInters;
  std::string LovinReward;
  std::string LovinAppOpen;  ///< empty unless the scene sets one
  std::string LovinSdk;      ///< secret of the deployment: never logged
  engine::ads::BannerPosition _BannerPosition = engine::ads::BannerPosition::TopCenter;
  engine::ads::AdViewPosition _MRECBannerPosition = engine::ads::AdViewPosition::BottomLeft;
  bool isShowBanner = false;  ///< show the banner as soon as it is created

  // ---- operations ----
  void ShowBannerLovin();
  void HideBannerLovin();
  void ShowMRecAdsLovin();
  void HideMRecAdsLovin();
  void LoadInterstitial();
  void ShowInterstitial();
  void LoadRewardedAd();
  /// Shows a rewarded video if one is ready; `_delegate` is called when the viewer earns the reward.
  /// When none is ready nothing happens and `_delegate` is dropped.
  void ShowRewardedVideo(RewardUserDelegate _delegate);
  void ShowRewardLovin();
  void LoadAppOpenLovin();
  void ShowAppOpenLovin();

 protected:
  /// Defaults of the ad unit ids and the SDK key come from content/settings/ads.json.
  void attached() override;
  void start() override;
  void onDestroy() override;

 private:
  engine::ads::AdsSdk& sdk();
  void onInterstitialLoadFailed();
  void onRewardedLoadFailed();
  void onRewardReceived();
  /// Counts a failed load and returns the pause before the next try, in game seconds.
  double nextRetryDelay();
};

}  // namespace game

namespace engine {
// The reward callback is set by code; data can only clear it. Reads back whether one is set.
template <>
struct FieldCodec<game::AdsManagerApplovin::RewardUserDelegate> {
  static constexpr ValueKind kind = ValueKind::Other;
  static Json get(const game::AdsManagerApplovin::RewardUserDelegate& f) { return static_cast<bool>(f); }
  static void set(game::AdsManagerApplovin::RewardUserDelegate& f, const Json& j, FieldContext&) {
    if (!j.is_null()) throw FieldError("a callback is set by code; data may only give null");
    f = nullptr;
  }
};
}  // namespace engine
