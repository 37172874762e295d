/*
 * Drives the ads SDK for one manager that outlives its scene. attached() reads the ids and the key
 * from settings, and start() claims the shared instance, sets up the SDK, registers event handlers
 * and makes the first loads. From then on events keep it going: a hidden or undisplayable
 * interstitial or rewarded ad leads to a new load, and a failed load to a delayed retry. A reward
 * travels from ShowRewardedVideo() through the shared NotifyReward to onRewardReceived(). The
 * handlers capture this object, so onDestroy() has to remove them.
 */
#include "game/ads/AdsManagerApplovin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

using engine::ads::AdEvent;
using engine::ads::AdEventKind;
using engine::ads::AdFormat;

KRV_REGISTER(AdsManagerApplovin, engine::Component)

void AdsManagerApplovin::reflect(engine::TypeBuilder<AdsManagerApplovin>& t) {
  t.shared("instance", &Shared::instance)
      .field("retryAttempt", &AdsManagerApplovin::retryAttempt)
      .field("LovinBanner", &AdsManagerApplovin::LovinBanner)
      .field("LovinMrec", &AdsManagerApplovin::LovinMrec)
      .field("LovinInters", &AdsManagerApplovin::LovinInters)
      .field("LovinReward", &AdsManagerApplovin::LovinReward)
      .field("LovinAppOpen", &AdsManagerApplovin::LovinAppOpen)
      .field("LovinSdk", &AdsManagerApplovin::LovinSdk)
      .field("_BannerPosition", &AdsManagerApplovin::_BannerPosition)
      .field("_MRECBannerPosition", &AdsManagerApplovin::_MRECBannerPosition)
      .field("isShowBanner", &AdsManagerApplovin::isShowBanner)
      .shared("NotifyReward", &Shared::NotifyReward)
      .op("ShowBannerLovin", &AdsManagerApplovin::ShowBannerLovin)
      .op("HideBannerLovin", &AdsManagerApplovin::HideBannerLovin)
      .op("ShowMRecAdsLovin", &AdsManagerApplovin::ShowMRecAdsLovin)
      .op("HideMRecAdsLovin", &AdsManagerApplovin::HideMRecAdsLovin)
      .op("LoadInterstitial", &AdsManagerApplovin::LoadInterstitial)
      .op("ShowInterstitial", &AdsManagerApplovin::ShowInterstitial)
      .op("LoadRewardedAd", &AdsManagerApplovin::LoadRewardedAd)
      .op("ShowRewardLovin", &AdsManagerApplovin::ShowRewardLovin)
      .op("LoadAppOpenLovin", &AdsManagerApplovin::LoadAppOpenLovin)
      .op("ShowAppOpenLovin", &AdsManagerApplovin::ShowAppOpenLovin);
}

namespace {
/// A deployment setting, or "" with an error naming the key (never the value: ids and the key stay out of logs).
std::string deploymentSetting(engine::Engine& e, const char* group, const char* key) {
  const engine::Json& s = e.settings("ads");
  const engine::Json* j = &s;
  if (group) {
    auto g = s.find(group);
    // A group that is missing or not an object gives null, which skips the look-up and ends at the
    // error below.
    j = g != s.end() && g->is_object() ? &*g : nullptr;
  }
  if (j) {
    auto it = j->find(key);
    if (it != j->end() && it->is_string()) return it->get<std::string>();
  }
  // For group "adUnits" and key "banner" the message names "adUnits.banner"; without a group it
  // names the key alone.
  e.log().error(std::string("settings ads: ") + (group ? std::string(group) + "." : "") + key +
                " is missing or not a text");
  return {};
}
}  // namespace

void AdsManagerApplovin::attached() {
  engine::Engine& e = engine();
  LovinBanner = deploymentSetting(e, "adUnits", "banner");
  LovinMrec = deploymentSetting(e, "adUnits", "mrec");
  LovinInters = deploymentSetting(e, "adUnits", "interstitial");
  LovinReward = deploymentSetting(e, "adUnits", "rewarded");
  LovinSdk = deploymentSetting(e, nullptr, "sdkKey");
}

engine::ads::AdsSdk& AdsManagerApplovin::sdk() { return engine().service<engine::ads::AdsSdk>(); }

// ---- lifecycle -------------------------------------------------------------------------------

void AdsManagerApplovin::start() {
  Shared& sh = shared();
  // A scene loaded again brings its own copy; a second set of handlers would pay every reward twice.
  if (sh.instance && sh.instance.get() != this) {
    // Returning here comes before any registration, so the idle copy makes no SDK calls from
    // start() and does not persist.
    log("AdsManagerApplovin: another manager is already running; this one stays idle");
    return;
  }
  // The handlers and the shared instance refer to this object, so it has to survive scene changes.
  engine().dontDestroyOnLoad(gameObject());
  sh.instance = this;
  auto& ads = sdk();

  log("Initial Max AppLovin");
  // Passing `this` marks the handler's owner, the same value that onDestroy() hands to
  // removeHandlers().
  ads.onSdkInitialized([] {}, this);
  // The key is given before initialize(), and the ad views are created after it.
  ads.setSdkKey(LovinSdk);
  ads.initialize();

  ads.createBanner(LovinBanner, _BannerPosition);
  ads.setBannerWidth(LovinBanner, 320);
  if (isShowBanner) ads.showBanner(LovinBanner);

  log("Initial MRec AppLovin");
  ads.createMRec(LovinMrec, _MRECBannerPosition);

  log("Initial Inters AppLovin");
  // Adapts a function without arguments to the handler signature, dropping the event's details,
  // and registers it under this owner.
  auto inters = [&](AdEventKind k, std::function<void()> fn) {
    ads.onAdEvent(AdFormat::Interstitial, k, [fn = std::move(fn)](const AdEvent&) { fn(); }, this);
  };
  // Both formats share the counter, so a successful load of either one shortens the next pause of
  // both.
  inters(AdEventKind::Loaded, [this] { retryAttempt = 0; });
  inters(AdEventKind::LoadFailed, [this] { onInterstitialLoadFailed(); });
  inters(AdEventKind::Displayed, [] {});
  inters(AdEventKind::Clicked, [] {});
  // An ad that has been shown is used up, so its closing is the moment to fetch the next one.
  inters(AdEventKind::Hidden, [this] { LoadInterstitial(); });
  inters(AdEventKind::DisplayFailed, [this] { LoadInterstitial(); });
  // Requested only after the handlers are in place, so that the outcome of this first load reaches
  // them.
  LoadInterstitial();

  log("Initial Reward AppLovin");
  auto reward = [&](AdEventKind k, std::function<void()> fn) {
    ads.onAdEvent(AdFormat::Rewarded, k, [fn = std::move(fn)](const AdEvent&) { fn(); }, this);
  };
  reward(AdEventKind::Loaded, [this] { retryAttempt = 0; });
  reward(AdEventKind::LoadFailed, [this] { onRewardedLoadFailed(); });
  reward(AdEventKind::Displayed, [] {});
  reward(AdEventKind::Clicked, [] {});
  reward(AdEventKind::RevenuePaid, [] {});
  reward(AdEventKind::Hidden, [this] { LoadRewardedAd(); });
  reward(AdEventKind::DisplayFailed, [this] { LoadRewardedAd(); });
  // The reward is paid on this event and not on Hidden, since a video can also be closed without
  // earning it.
  reward(AdEventKind::ReceivedReward, [this] { onRewardReceived(); });
  LoadRewardedAd();

  log("Applovin:AppOpen Ad : Initialize");
  ads.onAdEvent(AdFormat::AppOpen, AdEventKind::Hidden, [](const AdEvent&) {}, this);
  // A loaded app-open ad is shown at once. Its Hidden handler is empty, so unlike the other two
  // formats closing it does not start another load.
  ads.onAdEvent(AdFormat::AppOpen, AdEventKind::Loaded, [this](const AdEvent&) { ShowAppOpenLovin(); }, this);
  LoadAppOpenLovin();
}

void AdsManagerApplovin::onDestroy() {
  // Uses findService() and accepts null, so destruction does not depend on the SDK service being
  // there. An idle copy has no handlers of its own to remove.
  if (auto* ads = engine().findService<engine::ads::AdsSdk>()) ads->removeHandlers(this);
}

// ---- banner and rectangle --------------------------------------------------------------------

void AdsManagerApplovin::ShowBannerLovin() { sdk().showBanner(LovinBanner); }
void AdsManagerApplovin::HideBannerLovin() { sdk().hideBanner(LovinBanner); }

void AdsManagerApplovin::ShowMRecAdsLovin() {
  log("Show MRec AppLovin");
  sdk().showMRec(LovinMrec);
}

void AdsManagerApplovin::HideMRecAdsLovin() {
  log("Hide MRec AppLovin");
  sdk().hideMRec(LovinMrec);
}

// ---- interstitial and rewarded ---------------------------------------------------------------

double AdsManagerApplovin::nextRetryDelay() {
  // The count comes from scene data too: a negative or huge value must not break the pause.
  retryAttempt = std::max(retryAttempt, 0);
  // Stops at the largest int, because adding one more would be a signed overflow, which is
  // undefined.
  if (retryAttempt < std::numeric_limits<int>::max()) ++retryAttempt;
  // The pause doubles with each failure and stays at 64 from the sixth on: counts 1, 2, 3 and 6
  // give 2, 4, 8 and 64 seconds. A stored count of -5 is first raised to 0, then counted to 1, and
  // gives 2.
  return std::ldexp(1.0, std::min(6, retryAttempt));
}

void AdsManagerApplovin::onInterstitialLoadFailed() {
  double delay = nextRetryDelay();
  log("Inters retry in " + std::to_string(static_cast<int>(delay)) + " s");
  // If the retry fails as well, its LoadFailed event comes back here with a higher count, so the
  // attempts go on until a load succeeds.
  invoke("LoadInterstitial", delay);
}

void AdsManagerApplovin::onRewardedLoadFailed() {
  double delay = nextRetryDelay();
  log("Reward retry in " + std::to_string(static_cast<int>(delay)) + " s");
  // Runs separately from the interstitial's retry, but the two draw on one count: if both fail
  // once in a row, the first waits 2 seconds and the second 4.
  invoke("LoadRewardedAd", delay);
}

void AdsManagerApplovin::LoadInterstitial() {
  log("Load Inters AppLovin");
  sdk().loadInterstitial(LovinInters);
}

void AdsManagerApplovin::ShowInterstitial() {
  log("Show Inters AppLovin");
  auto& ads = sdk();
  // When no ad is ready the request is dropped; no load is started from here, since the event
  // handlers see to that.
  if (ads.isInterstitialReady(LovinInters)) ads.showInterstitial(LovinInters);
}

void AdsManagerApplovin::LoadRewardedAd() {
  log("Load Reward AppLovin");
  sdk().loadRewarded(LovinReward);
}

void AdsManagerApplovin::ShowRewardedVideo(RewardUserDelegate _delegate) {
  log("Show Reward AppLovin");
  auto& ads = sdk();
  if (!ads.isRewardedReady(LovinReward)) return;
  // Stored after the ready check, so a refused request leaves the earlier callback in place, and
  // before showRewarded(), so it is set by the time the reward event arrives.
  shared().NotifyReward = std::move(_delegate);
  ads.showRewarded(LovinReward);
}

void AdsManagerApplovin::ShowRewardLovin() {
  log("Show Reward AppLovin");
  auto& ads = sdk();
  if (ads.isRewardedReady(LovinReward)) ads.showRewarded(LovinReward);
}

void AdsManagerApplovin::onRewardReceived() {
  log("Reward should give to user ");
  // A copy: the callback may ask for the next video and so replace NotifyReward while it runs.
  RewardUserDelegate notify = shared().NotifyReward;
  // The callback is empty until one has been set, and data may clear it; calling an empty
  // std::function would throw.
  if (notify) notify();
}

// ---- app-open --------------------------------------------------------------------------------

void AdsManagerApplovin::LoadAppOpenLovin() {
  // Offline, this returns without a request and without scheduling a retry.
  if (!engine().device().online()) return;
  log("Applovin:AppOpen Ad :LoadRequest");
  sdk().loadAppOpen(LovinAppOpen);
}

void AdsManagerApplovin::ShowAppOpenLovin() {
  // Checked again here because the connection can drop between the request and the Loaded event,
  // and because other code calls this operation directly.
  if (!engine().device().online()) {
    log("Applovin:AppOpen Ad:ShowCall:Offline");
    return;
  }
  auto& ads = sdk();
  // A direct call may come before a load has finished, or after the ad was used.
  if (!ads.isAppOpenReady(LovinAppOpen)) {
    log("Applovin:AppOpen Ad No Inventory.");
    return;
  }
  log("Applovin:AppOpen Ad:WillDisplay");
  ads.showAppOpen(LovinAppOpen);
}

}  // namespace game
