#pragma once
// The ad mediation SDK as the game sees it: calls for banners, medium
// rectangles, interstitials, rewarded videos and app-open ads, and events.
//
// Events never arrive inside the call that caused them: the network's answers
// are queued and delivered on the frame thread, in the Systems phase of the
// frame (after Update, scheduled calls and routines, before LateUpdate). An
// event raised while events are being delivered waits for the next frame.
//
// Ad unit ids and the SDK key never go to the log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "engine/ads/AdTypes.h"
#include "engine/core/Engine.h"

namespace engine::ads {

class AdsSdk : public System, private AdNetwork::Listener {
 public:
  static constexpr int kSystemOrder = AdNetwork::kSystemOrder + 1;

  explicit AdsSdk(Engine& engine);
  ~AdsSdk() override;
  void run(Engine& engine, Phase phase) override;

  // ---- handlers (several per event; `owner`, when given, drops them when it is destroyed) ----
  void onSdkInitialized(std::function<void()> handler, const Object* owner = nullptr);
  void onAdEvent(AdFormat format, AdEventKind kind, AdHandler handler, const Object* owner = nullptr);
  void removeHandlers(const Object* owner);

  // ---- the SDK ----
  void setSdkKey(std::string key);
  /// Needs no list of ad units; ads may be created and loaded right after this call.
  void initialize();
  /// The SDK-initialised event has been delivered.
  bool isInitialized() const { return initialized_; }

  /// Creating does not show it.
  void createBanner(const std::string& adUnitId, BannerPosition position);
  void setBannerWidth(const std::string& adUnitId, float widthDp);
  void showBanner(const std::string& adUnitId);
  void hideBanner(const std::string& adUnitId);

  /// Creating does not show it.
  void createMRec(const std::string& adUnitId, AdViewPosition position);
  void showMRec(const std::string& adUnitId);
  void hideMRec(const std::string& adUnitId);

  /// Ready only while a loaded ad is waiting; a show while not ready does nothing.
  void loadInterstitial(const std::string& adUnitId);
  bool isInterstitialReady(const std::string& adUnitId) const;
  void showInterstitial(const std::string& adUnitId);

  void loadRewarded(const std::string& adUnitId);
  bool isRewardedReady(const std::string& adUnitId) const;
  void showRewarded(const std::string& adUnitId);

  void loadAppOpen(const std::string& adUnitId);
  bool isAppOpenReady(const std::string& adUnitId) const;
  void showAppOpen(const std::string& adUnitId);

  AdNetwork& network() { return network_; }
  /// For tests that check the key went through without printing it.
  const std::string& sdkKey() const { return sdkKey_; }

 private:
  struct Handler {
    bool initialized = false;  // an SDK-initialised handler (format and kind unused)
    AdFormat format = AdFormat::Interstitial;
    AdEventKind kind = AdEventKind::Loaded;
    AdHandler onEvent;
    std::function<void()> onInit;
    std::shared_ptr<engine::detail::Life> owner;  // empty: lives as long as the SDK
    bool removed = false;
  };
  struct Queued {
    bool initialized = false;
    AdEvent event;
  };

  void networkInitialized() override;
  void networkEvent(AdEvent event) override;
  /// Records the call; false (and an error in the log) before initialize().
  bool admit(std::string_view call);
  void load(std::string_view call, AdFormat format, const std::string& adUnitId);
  void deliver(const Queued& q);
  static bool ownerGone(const Handler& h) { return h.owner && !h.owner->ptr; }

  Engine& engine_;
  AdNetwork& network_;
  std::string sdkKey_;
  bool initializeCalled_ = false;
  bool initialized_ = false;
  std::vector<std::shared_ptr<Handler>> handlers_;
  std::vector<Queued> queue_;
  std::vector<Queued> delivering_;  // kept to reuse its storage frame after frame
  bool inDelivery_ = false;
};

}  // namespace engine::ads
