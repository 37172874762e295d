/*
 * Simulates an ad service on the engine's real clock. A request only stamps a due time and fixes
 * its likely outcome; run() answers it in a later pass, once that time has come. Full-screen ads
 * move through slots, Idle to Loading to Ready and back to Idle when shown, and report each step
 * to the listener. Banner and rectangle views load and retry by themselves and report nothing. The
 * one ad on screen lives in showing_ and showingAd_, which show() fills and complete(), close() or
 * failDisplay() ends.
 */
#include "engine/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>

namespace engine::ads {

namespace {

// The messages view string literals, so an AdError can be copied into a queued event and still
// point at valid text later.
constexpr AdError kNoFill{AdErrorCode::NoFill, "no fill"};
constexpr AdError kNoConnection{AdErrorCode::NoConnection, "no network connection"};
constexpr AdError kInvalidAdUnit{AdErrorCode::InvalidAdUnit, "no ad unit id"};
constexpr AdError kAlreadyShowing{AdErrorCode::AlreadyShowing, "another full-screen ad is showing"};
constexpr AdError kDisplayFailed{AdErrorCode::DisplayFailed, "the ad could not be displayed"};

/// Reads settings leniently: a wrong value is reported and the default kept, so a broken
/// settings file never stops the game from running.
class SettingsReader {
 public:
  SettingsReader(const Json& root, Log& log) : root_(root), log_(log) {}

  // Walks a dotted path one key at a time: "network.reward.label" opens network, then reward, then
  // label. Returns null when a key is missing or a step is not an object, and otherwise a pointer
  // into root_, valid only while that settings object is.
  const Json* at(std::string_view path) const {
    const Json* j = &root_;
    size_t start = 0;
    // The bound includes path.size() so that a path ending in a dot still looks up the empty key
    // after it instead of returning its parent.
    while (start <= path.size()) {
      size_t dot = path.find('.', start);
      std::string key(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
      if (!j->is_object()) return nullptr;
      auto it = j->find(key);
      if (it == j->end()) return nullptr;
      j = &*it;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    return j;
  }

  // A missing path leaves out as it was without a word; a negative or non-numeric value does so
  // with an error. Zero is accepted.
  void number(std::string_view path, double& out, std::string_view expected = "a number of seconds, 0 or more") const {
    const Json* j = at(path);
    if (!j) return;
    if (j->is_number() && j->get<double>() >= 0 && std::isfinite(j->get<double>())) out = j->get<double>();
    else complain(path, expected);
  }
  void flag(std::string_view path, bool& out) const {
    const Json* j = at(path);
    if (!j) return;
    if (j->is_boolean()) out = j->get<bool>();
    else complain(path, "true or false");
  }
  void text(std::string_view path, std::string& out) const {
    const Json* j = at(path);
    if (!j) return;
    if (j->is_string()) out = j->get<std::string>();
    else complain(path, "a text");
  }
  // The range is tested as long long before narrowing to int, so a large number is refused rather
  // than cut down. A value written as 5.0 is refused too, as it is not stored as an integer.
  void integer(std::string_view path, int& out) const {
    const Json* j = at(path);
    if (!j) return;
    if (j->is_number_integer() && j->get<long long>() >= 0 && j->get<long long>() <= 1000000) out = j->get<int>();
    else complain(path, "a whole number 0..1000000");
  }

 private:
  void complain(std::string_view path, std::string_view expected) const {
    log_.error("settings ads: " + std::string(path) + " should be " + std::string(expected) + "; keeping the default");
  }
  const Json& root_;
  Log& log_;
};

}  // namespace

// Defaults go in before the settings are read, because the reader leaves a field alone when its
// key is missing or wrong. Joining the frame comes last, with the configuration complete.
AdNetwork::AdNetwork(Engine& engine) : engine_(engine) {
  fill_.fill(true);
  showSeconds_[index(AdFormat::Interstitial)] = 3;
  showSeconds_[index(AdFormat::Rewarded)] = 5;
  showSeconds_[index(AdFormat::AppOpen)] = 3;
  reward_ = {"reward", 1};
  applySettings(engine.settings("ads"));
  engine.addSystem(*this, Phase::Systems, kSystemOrder);
}

AdNetwork::~AdNetwork() { engine_.removeSystem(*this); }

void AdNetwork::applySettings(const Json& s) {
  SettingsReader r(s, engine_.log());
  // Without this test at() would return null for each nested path, and a network of the wrong type
  // would be ignored with no report.
  if (const Json* n = r.at("network"); n && !n->is_object()) {
    engine_.log().error("settings ads: network should be an object; keeping the defaults");
    return;
  }
  r.number("network.latency", latency_);
  r.flag("network.autoClose", autoClose_);
  r.number("network.viewRetrySeconds", viewRetry_);
  r.number("network.revenue", revenue_, "a number of US dollars, 0 or more");
  r.text("network.reward.label", reward_.label);
  r.integer("network.reward.amount", reward_.amount);
  // The format words double as settings keys, such as network.fill.rewarded. Show times are read
  // just for full-screen formats, since views have no end time.
  for (int i = 0; i < kAdFormatCount; ++i) {
    const std::string name(formatName(static_cast<AdFormat>(i)));
    r.flag("network.fill." + name, fill_[i]);
    if (isFullscreen(static_cast<AdFormat>(i))) r.number("network.showSeconds." + name, showSeconds_[i]);
  }
}

double AdNetwork::realNow() const { return engine_.time().real; }

void AdNetwork::emit(AdFormat format, AdEventKind kind, const std::string& adUnitId, AdError error, AdReward reward,
                     double revenue) {
  // With no listener the event is dropped, not kept for later, while the state change that led to
  // it stands.
  if (!listener_) return;
  AdEvent e;
  e.format = format;
  e.kind = kind;
  e.adUnitId = adUnitId;
  e.error = error;
  e.reward = std::move(reward);
  e.revenue = revenue;
  listener_->networkEvent(std::move(e));
}

// ---- the frame -------------------------------------------------------------------------------

void AdNetwork::run(Engine&, Phase) {
  const double now = realNow();
  // The epsilon lets a frame that lands a rounding error short of the due time count as on time.
  // Clearing initPending_ gives one report per wait.
  if (initPending_ && now + kTimeEpsilon >= initDue_) {
    initPending_ = false;
    initialized_ = true;
    if (listener_) listener_->networkInitialized();
  }
  const bool online = engine_.device().online();
  // The listener is called inside this walk, so it must not call load() directly: a new slot could
  // move the vector under the loop. AdsSdk only queues the event.
  for (Slot& s : slots_) {
    if (s.state != SlotState::Loading || now + kTimeEpsilon < s.due) continue;
    // Going offline while the request is out loses the answer as a real network would.
    if (s.willFill && online) {
      s.state = SlotState::Ready;
      emit(s.format, AdEventKind::Loaded, s.adUnitId);
    } else {
      s.state = SlotState::Idle;
      // Being offline now outranks the reason recorded by load(): an empty unit id reports
      // NoConnection if the device is offline when the answer falls due. A request made offline
      // still fails after the connection returns.
      AdError err = !online || s.failure == AdErrorCode::NoConnection ? kNoConnection
                    : s.failure == AdErrorCode::InvalidAdUnit         ? kInvalidAdUnit
                                                                      : kNoFill;
      emit(s.format, AdEventKind::LoadFailed, s.adUnitId, err);
    }
  }
  // A loaded view stays loaded and never asks again. With latency 0.5 and retry 30, a view asked
  // at 0 that fails at 0.5 asks again at 30.5. The else keeps a view that failed in this pass from
  // retrying in the same pass.
  for (AdView& v : views_) {
    if (v.loading && now + kTimeEpsilon >= v.due) {
      v.loading = false;
      v.loaded = v.willFill && online;
      if (!v.loaded) v.retryAt = now + viewRetry_;
    } else if (!v.loading && !v.loaded && now + kTimeEpsilon >= v.retryAt) {
      startViewLoad(v);
    }
  }
  // A show begun at 12 with a duration of 5 completes in the first pass at about 17 or later.
  if (showing_ && autoClose_ && now + kTimeEpsilon >= showingAd_.since + showingAd_.duration) complete();
}

// ---- what the SDK asks ---------------------------------------------------------------------

void AdNetwork::initialize() {
  // Even with zero latency the answer waits for run(). Calling this again while waiting restarts
  // the wait; calling it after the answer brings another report.
  initPending_ = true;
  initDue_ = realNow() + latency_;
}

// The pointer holds only until load() adds another slot, which may move the vector.
AdNetwork::Slot* AdNetwork::findSlot(AdFormat format, std::string_view adUnitId) {
  for (Slot& s : slots_)
    if (s.format == format && s.adUnitId == adUnitId) return &s;
  return nullptr;
}

// Dropping const is harmless here because the other overload only searches.
const AdNetwork::Slot* AdNetwork::findSlot(AdFormat format, std::string_view adUnitId) const {
  return const_cast<AdNetwork*>(this)->findSlot(format, adUnitId);
}

void AdNetwork::load(AdFormat format, const std::string& adUnitId) {
  Slot* s = findSlot(format, adUnitId);
  if (!s) {
    slots_.push_back(Slot{format, adUnitId});
    s = &slots_.back();
  }
  // One ad per unit: a request while one is out or waiting gets no second answer.
  if (s->state != SlotState::Idle) return;
  s->state = SlotState::Loading;
  s->due = realNow() + latency_;
  // The first matching cause wins, so an empty id asked offline is recorded as InvalidAdUnit.
  // Changing the fill setting afterwards does not alter a request already out.
  s->failure = adUnitId.empty()                ? AdErrorCode::InvalidAdUnit
               : !engine_.device().online()    ? AdErrorCode::NoConnection
               : !fill_[index(format)]         ? AdErrorCode::NoFill
                                               : AdErrorCode::None;
  s->willFill = s->failure == AdErrorCode::None;
}

bool AdNetwork::isReady(AdFormat format, std::string_view adUnitId) const {
  const Slot* s = findSlot(format, adUnitId);
  return s && s->state == SlotState::Ready;
}

bool AdNetwork::anyReady(AdFormat format) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [format](const Slot& s) { return s.format == format && s.state == SlotState::Ready; });
}

// Asking for an ad that is not ready ends silently, with no event, so callers check isReady()
// first.
void AdNetwork::show(AdFormat format, const std::string& adUnitId) {
  Slot* s = findSlot(format, adUnitId);
  if (!s || s->state != SlotState::Ready) return;
  if (showing_) {
    // The waiting ad stays waiting: it can still be shown once the screen is free.
    emit(format, AdEventKind::DisplayFailed, adUnitId, kAlreadyShowing);
    return;
  }
  // Showing uses the ad up. The slot is free at once, so the same unit can load its next ad while
  // this one is on screen.
  s->state = SlotState::Idle;
  showing_ = true;
  showingAd_.format = format;
  showingAd_.adUnitId = adUnitId;
  showingAd_.since = realNow();
  // The duration is copied, so a later setShowSeconds() affects the next show and not this one.
  showingAd_.duration = showSeconds_[index(format)];
  emit(format, AdEventKind::Displayed, adUnitId);
  // Revenue is reported at display, even when it is 0, and is not taken back if the ad is closed
  // early or fails.
  emit(format, AdEventKind::RevenuePaid, adUnitId, {}, {}, revenue_);
}

// The screen is marked free before the events go out, and a rewarded ad reports its reward before
// Hidden.
bool AdNetwork::complete() {
  if (!showing_) return false;
  showing_ = false;
  if (showingAd_.format == AdFormat::Rewarded)
    emit(showingAd_.format, AdEventKind::ReceivedReward, showingAd_.adUnitId, {}, reward_);
  emit(showingAd_.format, AdEventKind::Hidden, showingAd_.adUnitId);
  return true;
}

bool AdNetwork::close() {
  if (!showing_) return false;
  showing_ = false;
  emit(showingAd_.format, AdEventKind::Hidden, showingAd_.adUnitId);
  return true;
}

// The slot was emptied by show(), so this ad is lost and must be loaded again, unlike one refused
// because another was showing.
bool AdNetwork::failDisplay() {
  if (!showing_) return false;
  showing_ = false;
  emit(showingAd_.format, AdEventKind::DisplayFailed, showingAd_.adUnitId, kDisplayFailed);
  return true;
}

// The ad stays on screen, so one show can report several clicks.
bool AdNetwork::click() {
  if (!showing_) return false;
  emit(showingAd_.format, AdEventKind::Clicked, showingAd_.adUnitId);
  return true;
}

// ---- banners and rectangles ------------------------------------------------------------------

AdNetwork::AdView* AdNetwork::findView(AdFormat format, std::string_view adUnitId) {
  for (AdView& v : views_)
    if (v.format == format && v.adUnitId == adUnitId) return &v;
  return nullptr;
}

// Null when no such view was created. The pointer may dangle once createView() adds another view.
const AdNetwork::AdView* AdNetwork::view(AdFormat format, std::string_view adUnitId) const {
  return const_cast<AdNetwork*>(this)->findView(format, adUnitId);
}

bool AdNetwork::anyVisible(AdFormat format) const {
  return std::any_of(views_.begin(), views_.end(),
                     [format](const AdView& v) { return v.format == format && v.visible(); });
}

// The outcome is fixed here, but run() also needs the device online when the load falls due. No
// failure reason is kept because views send no events.
void AdNetwork::startViewLoad(AdView& v) {
  v.loading = true;
  v.due = realNow() + latency_;
  v.willFill = !v.adUnitId.empty() && engine_.device().online() && fill_[index(v.format)];
}

void AdNetwork::createView(AdFormat format, const std::string& adUnitId, int position) {
  AdView* v = findView(format, adUnitId);
  if (!v) {
    views_.push_back(AdView{format, adUnitId});
    v = &views_.back();
  }
  // Creating again moves the view and keeps what it already shows.
  v->position = position;
  // Creating a failed view again asks at once instead of waiting for its retry time.
  if (!v->loaded && !v->loading) startViewLoad(*v);
}

bool AdNetwork::setViewWidth(AdFormat format, const std::string& adUnitId, float widthDp) {
  AdView* v = findView(format, adUnitId);
  if (!v) return false;
  v->widthDp = widthDp;
  return true;
}

// Order does not matter: a view shown before its ad arrives becomes visible when the load
// succeeds.
bool AdNetwork::setViewShown(AdFormat format, const std::string& adUnitId, bool shown) {
  AdView* v = findView(format, adUnitId);
  if (!v) return false;
  v->shown = shown;
  return true;
}

}  // namespace engine::ads
