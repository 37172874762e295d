#pragma once
// The simulated ad network behind the SDK. It answers loads after a latency,
// keeps at most one waiting ad per ad unit, plays the one full-screen ad on
// screen, and keeps the banner and medium rectangle views. Tests, `krv sim`
// and the window host steer and watch it here; the game only sees AdsSdk.
//
// All of its clocks are real time: ads load and run while the game is paused.
// It runs in the Systems phase just before AdsSdk delivers the events it reports.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/core/Engine.h"

namespace engine::ads {

class AdNetwork : public System {
 public:
  /// Frame order inside the Systems phase; AdsSdk delivers right after.
  static constexpr int kSystemOrder = 900;

  /// Receives what the network reports; AdsSdk queues it for the frame.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void networkInitialized() = 0;
    virtual void networkEvent(AdEvent event) = 0;
  };

  /// The full-screen ad on screen (a host draws it with a countdown and a close control).
  struct ShowingAd {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double since = 0;     ///< real time the show began, seconds
    double duration = 0;  ///< real seconds it runs before it completes by itself (when auto-close is on)
  };

  /// A banner or medium rectangle created by the game.
  struct AdView {
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    int position = 0;    ///< BannerPosition or AdViewPosition, by number
    float widthDp = 0;   ///< density-independent pixels; 0: the network's own width
    bool shown = false;  ///< the game asked to show it
    bool loaded = false; ///< it has an ad to show
    bool loading = false;
    bool willFill = false;  // decided when the load was asked
    double due = 0;         ///< real time the current load answers, seconds
    double retryAt = 0;     ///< real time a failed view asks again, seconds
    bool visible() const { return shown && loaded; }
  };

  explicit AdNetwork(Engine& engine);
  ~AdNetwork() override;
  void run(Engine& engine, Phase phase) override;

  // ---- steering: tests, the simulation, the window host ----
  /// Whether future loads of `format` find an ad.
  void setFill(AdFormat format, bool fill) { fill_[index(format)] = fill; }
  bool fill(AdFormat format) const { return fill_[index(format)]; }
  /// Real seconds a load takes to answer (success or failure). Durations that are negative,
  /// infinite or not a number read as 0 here, so that nothing waits for ever.
  void setLatency(double seconds) { latency_ = cleanSeconds(seconds); }
  double latency() const { return latency_; }
  /// On: full-screen ads end by themselves after their show duration. Off: they wait for complete/close.
  void setAutoClose(bool on) { autoClose_ = on; }
  bool autoClose() const { return autoClose_; }
  void setShowSeconds(AdFormat format, double seconds) { showSeconds_[index(format)] = cleanSeconds(seconds); }
  double showSeconds(AdFormat format) const { return showSeconds_[index(format)]; }
  void setReward(std::string label, int amount) { reward_ = {std::move(label), amount}; }
  const AdReward& reward() const { return reward_; }
  /// Real seconds before a banner or rectangle whose load failed asks again.
  void setViewRetrySeconds(double seconds) { viewRetry_ = cleanSeconds(seconds); }

  /// The full-screen ad on screen, or null.
  const ShowingAd* showing() const { return showing_ ? &showingAd_ : nullptr; }
  /// The showing ad ran to its end: a rewarded video reports its reward, then it is hidden.
  /// Each returns false (and does nothing) when no ad is showing.
  bool complete();
  /// Closed before its end: hidden, no reward.
  bool close();
  /// The showing ad could not be presented: display failed, and no hidden.
  bool failDisplay();
  bool click();

  // ---- watching ----
  /// Every SDK call made so far, in order, by short name ("loadInterstitial", ...).
  const std::vector<std::string_view>& calls() const { return calls_; }
  bool initialized() const { return initialized_; }
  /// A loaded ad of this unit is waiting to be shown.
  bool isReady(AdFormat format, std::string_view adUnitId) const;
  /// Any ad of this format is waiting.
  bool anyReady(AdFormat format) const;
  const AdView* view(AdFormat format, std::string_view adUnitId) const;
  /// Any banner (or rectangle) is on screen.
  bool anyVisible(AdFormat format) const;
  /// Every banner and rectangle created so far, visible or not (the window host draws the visible ones).
  const std::vector<AdView>& views() const { return views_; }

  // ---- what AdsSdk asks ----
  void setListener(Listener* listener) { listener_ = listener; }
  void record(std::string_view call) { calls_.push_back(call); }
  void initialize();
  void load(AdFormat format, const std::string& adUnitId);
  /// Nothing happens unless an ad of this unit is waiting.
  void show(AdFormat format, const std::string& adUnitId);
  void createView(AdFormat format, const std::string& adUnitId, int position);
  /// False when no such view was created.
  bool setViewWidth(AdFormat format, const std::string& adUnitId, float widthDp);
  bool setViewShown(AdFormat format, const std::string& adUnitId, bool shown);

 private:
  enum class SlotState { Idle, Loading, Ready };
  struct Slot {
    AdFormat format;
    std::string adUnitId;
    SlotState state = SlotState::Idle;
    bool willFill = false;  // decided when the load was asked
    AdErrorCode failure = AdErrorCode::None;
    double due = 0;  // real time the load answers, seconds
  };

  static size_t index(AdFormat f) { return static_cast<size_t>(f); }
  static double cleanSeconds(double s) { return std::isfinite(s) && s > 0 ? s : 0; }
  void applySettings(const Json& s);
  void emit(AdFormat format, AdEventKind kind, const std::string& adUnitId, AdError error = {},
            AdReward reward = {}, double revenue = 0);
  Slot* findSlot(AdFormat format, std::string_view adUnitId);
  const Slot* findSlot(AdFormat format, std::string_view adUnitId) const;
  AdView* findView(AdFormat format, std::string_view adUnitId);
  void startViewLoad(AdView& v);
  double realNow() const;

  Engine& engine_;
  Listener* listener_ = nullptr;
  std::array<bool, kAdFormatCount> fill_{};
  std::array<double, kAdFormatCount> showSeconds_{};  // real seconds per format
  double latency_ = 0.5;                              // real seconds
  double viewRetry_ = 30;                             // real seconds
  double revenue_ = 0;                                // US dollars per impression
  bool autoClose_ = true;
  AdReward reward_;

  bool initialized_ = false;
  bool initPending_ = false;
  double initDue_ = 0;  // real time, seconds
  std::vector<Slot> slots_;
  std::vector<AdView> views_;
  bool showing_ = false;
  ShowingAd showingAd_;
  std::vector<std::string_view> calls_;
};

}  // namespace engine::ads
