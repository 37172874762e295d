/*
 * Passes the game's ad calls to the simulated network and brings its answers back to registered
 * handlers. Calls are recorded and refused until initialize() has been called; those let through
 * go straight to network_. Answers arrive through the listener methods, which only add to queue_,
 * and run() hands them out in order during the frame. Handlers therefore never run inside the call
 * or the network pass that caused their event, and may load, show, register or remove freely.
 */
#include "engine/ads/AdsSdk.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine::ads {

namespace {
constexpr AdError kNotInitialized{AdErrorCode::NotInitialized, "the SDK was not initialised"};
constexpr size_t kSdkKeyLength = 86;

// The cast to unsigned char matters: isalnum is undefined for a negative char.
bool wellFormedKey(const std::string& key) {
  return key.size() == kSdkKeyLength &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}
}  // namespace

AdsSdk::AdsSdk(Engine& engine) : engine_(engine), network_(engine.service<AdNetwork>()) {
  network_.setListener(this);
  engine.addSystem(*this, Phase::Systems, kSystemOrder);
}

AdsSdk::~AdsSdk() {
  // Stops the network from calling an object that is gone. The network must still be alive at this
  // point.
  network_.setListener(nullptr);
  engine_.removeSystem(*this);
}

// ---- handlers --------------------------------------------------------------------------------

void AdsSdk::onSdkInitialized(std::function<void()> handler, const Object* owner) {
  auto h = std::make_shared<Handler>();
  // This mark keeps the two sorts of handler apart in deliver(), so the unused format and kind
  // here never match an ad event. A handler added after initialisation was delivered is not called
  // for it retroactively.
  h->initialized = true;
  h->onInit = std::move(handler);
  if (owner) h->owner = owner->life();
  handlers_.push_back(std::move(h));
}

// Matching happens at delivery, so a handler added while an event is still queued hears it.
// Handlers run in the order they were added.
void AdsSdk::onAdEvent(AdFormat format, AdEventKind kind, AdHandler handler, const Object* owner) {
  auto h = std::make_shared<Handler>();
  h->format = format;
  h->kind = kind;
  h->onEvent = std::move(handler);
  if (owner) h->owner = owner->life();
  handlers_.push_back(std::move(h));
}

// Handlers are first marked, then erased. During delivery the mark alone is enough, because
// deliver() checks it before each call.
void AdsSdk::removeHandlers(const Object* owner) {
  if (!owner) return;
  for (auto& h : handlers_)
    if (h->owner == owner->life()) h->removed = true;
  // During delivery the list is being walked; it is tidied when delivery ends.
  if (!inDelivery_)
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](auto& h) { return h->removed; }),
                    handlers_.end());
}

// ---- delivery --------------------------------------------------------------------------------

void AdsSdk::networkInitialized() { queue_.push_back(Queued{true, {}}); }

void AdsSdk::networkEvent(AdEvent event) { queue_.push_back(Queued{false, std::move(event)}); }

void AdsSdk::run(Engine&, Phase) {
  if (queue_.empty()) return;
  // Swapping leaves queue_ empty for whatever the handlers cause. If a Loaded handler shows its
  // ad, the Displayed event waits for the next run() instead of growing the list being walked.
  delivering_.swap(queue_);
  inDelivery_ = true;
  for (const Queued& q : delivering_) deliver(q);
  inDelivery_ = false;
  delivering_.clear();
  // Removed handlers and those whose owner is gone are dropped here, so this tidying happens only
  // in passes that had something to deliver.
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [](auto& h) { return h->removed || ownerGone(*h); }),
                  handlers_.end());
}

void AdsSdk::deliver(const Queued& q) {
  // Set before the handlers run, so they already find the SDK initialised.
  if (q.initialized) initialized_ = true;
  // Handlers added by a handler hear the next event, not this one.
  const size_t n = handlers_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Handler> h = handlers_[i];  // the call may grow the list under us
    // Tested anew at each step: a handler that removes a later one, or ends its owner, stops it
    // from hearing this same event.
    if (h->removed || ownerGone(*h)) continue;
    if (q.initialized) {
      if (h->initialized && h->onInit) h->onInit();
    } else if (!h->initialized && h->format == q.event.format && h->kind == q.event.kind && h->onEvent) {
      h->onEvent(q.event);
    }
  }
}

// ---- calls -----------------------------------------------------------------------------------

bool AdsSdk::admit(std::string_view call) {
  // Recorded before the check, so the network's call list includes refused calls.
  network_.record(call);
  // What counts is that initialize() was called, not that it has finished; a load made during the
  // start-up wait is passed on.
  if (initializeCalled_) return true;
  engine_.log().error("ads: " + std::string(call) + " before initialize; ignored");
  return false;
}

// Only stored here. The check is made in initialize(), so a key set after that is not examined.
void AdsSdk::setSdkKey(std::string key) {
  network_.record("setSdkKey");
  sdkKey_ = std::move(key);
}

void AdsSdk::initialize() {
  network_.record("initialize");
  // The key itself must never reach the log, only what is wrong with it.
  if (sdkKey_.empty()) engine_.log().error("ads: initialize without an SDK key");
  else if (!wellFormedKey(sdkKey_))
    engine_.log().error("ads: the SDK key is not " + std::to_string(kSdkKeyLength) + " letters and digits");
  // A missing or malformed key is logged but does not stop initialisation.
  initializeCalled_ = true;
  network_.initialize();
}

void AdsSdk::createBanner(const std::string& adUnitId, BannerPosition position) {
  if (admit("createBanner")) network_.createView(AdFormat::Banner, adUnitId, static_cast<int>(position));
}

// A width of 0 is accepted and means the network's own width. NaN and infinity are refused here
// because the network stores what it is given.
void AdsSdk::setBannerWidth(const std::string& adUnitId, float widthDp) {
  if (!admit("setBannerWidth")) return;
  if (!std::isfinite(widthDp) || widthDp < 0) {
    engine_.log().error("ads: setBannerWidth needs a width of 0 dp or more; ignored");
    return;
  }
  if (!network_.setViewWidth(AdFormat::Banner, adUnitId, widthDp))
    engine_.log().error("ads: setBannerWidth for a banner that was not created");
}

// The && means a refused call logs only the initialize error, not a second one about a banner that
// was not created.
void AdsSdk::showBanner(const std::string& adUnitId) {
  if (admit("showBanner") && !network_.setViewShown(AdFormat::Banner, adUnitId, true))
    engine_.log().error("ads: showBanner for a banner that was not created");
}

// The view and its ad are kept, so showing it again needs no new load.
void AdsSdk::hideBanner(const std::string& adUnitId) {
  if (admit("hideBanner") && !network_.setViewShown(AdFormat::Banner, adUnitId, false))
    engine_.log().error("ads: hideBanner for a banner that was not created");
}

void AdsSdk::createMRec(const std::string& adUnitId, AdViewPosition position) {
  if (admit("createMRec")) network_.createView(AdFormat::MRec, adUnitId, static_cast<int>(position));
}

void AdsSdk::showMRec(const std::string& adUnitId) {
  if (admit("showMRec") && !network_.setViewShown(AdFormat::MRec, adUnitId, true))
    engine_.log().error("ads: showMRec for a rectangle that was not created");
}

void AdsSdk::hideMRec(const std::string& adUnitId) {
  if (admit("hideMRec") && !network_.setViewShown(AdFormat::MRec, adUnitId, false))
    engine_.log().error("ads: hideMRec for a rectangle that was not created");
}

// Shared by the three full-screen formats; call is the name that goes into the record and the
// error text.
void AdsSdk::load(std::string_view call, AdFormat format, const std::string& adUnitId) {
  if (admit(call)) {
    network_.load(format, adUnitId);
    return;
  }
  // A caller that retries on failure must hear one, or it waits for ever.
  AdEvent e;
  e.format = format;
  e.kind = AdEventKind::LoadFailed;
  e.adUnitId = adUnitId;
  e.error = kNotInitialized;
  // Queued like a network answer, so the caller hears the failure from run() and not inside its
  // own load call, where an immediate retry would recurse.
  queue_.push_back(Queued{false, std::move(e)});
}

void AdsSdk::loadInterstitial(const std::string& adUnitId) { load("loadInterstitial", AdFormat::Interstitial, adUnitId); }
// The ready queries are neither recorded nor held back before initialize(); they simply return
// false until a load has succeeded.
bool AdsSdk::isInterstitialReady(const std::string& adUnitId) const {
  return network_.isReady(AdFormat::Interstitial, adUnitId);
}
// An ad that is not ready gives no event and no log line, so a game waiting for Hidden must check
// readiness first.
void AdsSdk::showInterstitial(const std::string& adUnitId) {
  if (admit("showInterstitial")) network_.show(AdFormat::Interstitial, adUnitId);
}

void AdsSdk::loadRewarded(const std::string& adUnitId) { load("loadRewarded", AdFormat::Rewarded, adUnitId); }
bool AdsSdk::isRewardedReady(const std::string& adUnitId) const { return network_.isReady(AdFormat::Rewarded, adUnitId); }
// ReceivedReward comes only if the ad runs to its end, and arrives before Hidden. An early close
// brings Hidden alone.
void AdsSdk::showRewarded(const std::string& adUnitId) {
  if (admit("showRewarded")) network_.show(AdFormat::Rewarded, adUnitId);
}

void AdsSdk::loadAppOpen(const std::string& adUnitId) { load("loadAppOpen", AdFormat::AppOpen, adUnitId); }
bool AdsSdk::isAppOpenReady(const std::string& adUnitId) const { return network_.isReady(AdFormat::AppOpen, adUnitId); }
// App-open ads share the single screen with the other two formats: if one of those is showing,
// this brings DisplayFailed and the loaded ad stays ready.
void AdsSdk::showAppOpen(const std::string& adUnitId) {
  if (admit("showAppOpen")) network_.show(AdFormat::AppOpen, adUnitId);
}

}  // namespace engine::ads
