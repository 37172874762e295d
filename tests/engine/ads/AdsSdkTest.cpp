/*
 * Drives the ad service through a real engine and a network service whose fill, latency, reward
 * and connection the tests control. A test sets up AdNetwork, calls AdsSdk, steps frames and
 * compares the events that arrived. Events are queued during a call and delivered in a later step,
 * so a test has to advance time before it can expect one. The fixture sets a key and initializes
 * before the test body runs, which also leaves two entries in the recorded calls. Full-screen ads
 * go through load, ready and show, while banners and rectangles are views that are created, shown
 * and hidden by ad unit id.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ads/AdsSdk.h"
#include "tests/support/EngineFixture.h"

using engine::ads::AdErrorCode;
using engine::ads::AdEvent;
using engine::ads::AdEventKind;
using engine::ads::AdFormat;
using engine::ads::AdNetwork;
using engine::ads::AdsSdk;
using Strings = std::vector<std::string>;

namespace {

// The length matters: the key check accepts 86 letters and digits and reports an error for 85.
const std::string kKey(86, 'k');
const std::string kUnit = "0123456789abcdef";
// listen() subscribes to exactly these kinds. A kind missing here would go unheard, and the tests
// that compare the whole event list would not notice it.
constexpr AdEventKind kAllKinds[] = {AdEventKind::Loaded,      AdEventKind::LoadFailed, AdEventKind::Displayed,
                                     AdEventKind::Clicked,     AdEventKind::RevenuePaid, AdEventKind::Hidden,
                                     AdEventKind::DisplayFailed, AdEventKind::ReceivedReward};
// The formats that load(), show() and ready() can route. Banner and rectangle have their own
// create, show and hide calls.
constexpr AdFormat kFullscreen[] = {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen};

std::string describe(const AdEvent& e) { return std::string(formatName(e.format)) + " " + std::string(eventName(e.kind)); }

/// Records its update and late update next to the ad events, to place delivery in the frame.
class FrameMarker : public engine::Component {
  KRV_COMPONENT(FrameMarker)
 public:
  // Stays null until a test points it at a list, so frames stepped before that leave no entries.
  // The list belongs to the test and has to outlive the frames that write to it.
  Strings* out = nullptr;

 protected:
  void update() override {
    if (out) out->push_back("update");
  }
  void lateUpdate() override {
    if (out) out->push_back("lateUpdate");
  }
};

}  // namespace

KRV_REGISTER(FrameMarker, engine::Component)
void FrameMarker::reflect(engine::TypeBuilder<FrameMarker>&) {}

class AdsSdkTest : public krv::test::EngineFixture {
 protected:
  // The key goes in before initialize(), which logs an error when there is none. The half second
  // of latency leaves a visible gap between asking and answering; tests that want an answer on the
  // next frame set it to 0.
  void SetUp() override {
    net().setLatency(0.5);
    sdk().setSdkKey(kKey);
    sdk().initialize();
  }
  AdsSdk& sdk() { return eng().service<AdsSdk>(); }
  AdNetwork& net() { return eng().service<AdNetwork>(); }

  /// Every event of the format goes into `heard`, described as "rewarded hidden".
  void listen(AdFormat f) {
    // The handlers capture the fixture and are registered without an owner, so they last for the
    // whole test. Tests therefore clear `heard` between cases instead of subscribing again.
    for (AdEventKind k : kAllKinds)
      sdk().onAdEvent(f, k, [this](const AdEvent& e) {
        heard.push_back(describe(e));
        last = e;
      });
  }
  // A format outside the three full-screen ones matches no branch and loads nothing.
  void load(AdFormat f, const std::string& id = kUnit) {
    if (f == AdFormat::Interstitial) sdk().loadInterstitial(id);
    if (f == AdFormat::Rewarded) sdk().loadRewarded(id);
    if (f == AdFormat::AppOpen) sdk().loadAppOpen(id);
  }
  void show(AdFormat f, const std::string& id = kUnit) {
    if (f == AdFormat::Interstitial) sdk().showInterstitial(id);
    if (f == AdFormat::Rewarded) sdk().showRewarded(id);
    if (f == AdFormat::AppOpen) sdk().showAppOpen(id);
  }
  bool ready(AdFormat f, const std::string& id = kUnit) {
    if (f == AdFormat::Interstitial) return sdk().isInterstitialReady(id);
    if (f == AdFormat::Rewarded) return sdk().isRewardedReady(id);
    return sdk().isAppOpenReady(id);
  }
  /// Loads an ad and waits until it is ready.
  void loadReady(AdFormat f) {
    load(f);
    // The extra 0.05 s steps past the due time: with the fixture's latency of 0.5 s this waits
    // 0.55 s.
    seconds(net().latency() + 0.05);
    // A failed ASSERT leaves this helper, not the test that called it, and it needs a function
    // returning void.
    ASSERT_TRUE(ready(f));
    // Drops the "loaded" entry, so that a test sees just the events of the show that follows.
    heard.clear();
  }

  Strings heard;
  AdEvent last;
};

// Runs the five cases for the three full-screen formats. The connection counts at two moments,
// when the ad is asked for and when the answer is due, and being offline at either one gives
// NoConnection.
TEST_F(AdsSdkTest, LoadAnswersAfterTheLatencyByFillConnectionAndAdUnit) {
  struct Case {
    const char* name;
    bool fill;
    bool onlineWhenAsked;
    bool onlineWhenDue;
    std::string id;
    AdEventKind answer;
    AdErrorCode error;
  } cases[] = {
      {"filled", true, true, true, kUnit, AdEventKind::Loaded, AdErrorCode::None},
      {"no fill", false, true, true, kUnit, AdEventKind::LoadFailed, AdErrorCode::NoFill},
      {"offline when asked", true, false, true, kUnit, AdEventKind::LoadFailed, AdErrorCode::NoConnection},
      {"offline when due", true, true, false, kUnit, AdEventKind::LoadFailed, AdErrorCode::NoConnection},
      {"empty ad unit", true, true, true, "", AdEventKind::LoadFailed, AdErrorCode::InvalidAdUnit},
  };
  for (AdFormat f : kFullscreen) listen(f);
  for (const Case& c : cases)
    for (AdFormat f : kFullscreen) {
      SCOPED_TRACE(std::string(c.name) + " / " + std::string(formatName(f)));
      heard.clear();
      net().setFill(f, c.fill);
      auto reach = [&](bool on) {
        eng().device().setReachability(on ? engine::Reachability::Carrier : engine::Reachability::NotReachable);
      };
      reach(c.onlineWhenAsked);
      load(f, c.id);
      // Stops 0.05 s short of the 0.5 s latency. Failures that are known at once, such as the
      // empty ad unit, have to wait for the due time as well.
      seconds(0.45);
      EXPECT_TRUE(heard.empty());
      EXPECT_FALSE(ready(f, c.id));
      // Changes the connection while the request is under way. "offline when due" was asked online
      // and fails because of this line; "offline when asked" is back online here and still fails.
      reach(c.onlineWhenDue);
      // Brings the wait to 0.55 s, just past the due time.
      seconds(0.1);
      // Compares the whole list, so a second answer to the same request would fail too.
      ASSERT_EQ(heard, Strings{std::string(formatName(f)) + " " + std::string(eventName(c.answer))});
      EXPECT_EQ(last.adUnitId, c.id);
      EXPECT_EQ(last.error.code, c.error);
      EXPECT_EQ(ready(f, c.id), c.answer == AdEventKind::Loaded);
      // Puts connection and fill back, so that a failing case does not leak into the next one.
      reach(true);
      net().setFill(f, true);
      if (ready(f, c.id)) {  // leave the unit free for the next case
        show(f, c.id);
        net().close();
        frames(1);
      }
    }
}

TEST_F(AdsSdkTest, AnUnusableLatencyReadsAsZeroSoLoadsStillAnswer) {
  // NaN, infinity and a negative number would each give a due time that makes no sense, and all of
  // them read back as 0.
  for (double latency : {std::nan(""), HUGE_VAL, -1.0}) {
    SCOPED_TRACE(latency);
    net().setLatency(latency);
    EXPECT_EQ(net().latency(), 0);
    sdk().loadRewarded(kUnit);
    // With a latency of 0 a single frame is enough for the answer.
    frames(1);
    ASSERT_TRUE(sdk().isRewardedReady(kUnit));
    // Showing uses up the ad and closing frees the screen, so the next latency starts with nothing
    // loaded.
    sdk().showRewarded(kUnit);
    net().close();
  }
}

TEST_F(AdsSdkTest, EventsAreDeliveredInTheSystemsPhaseNeverInsideTheCall) {
  net().setLatency(0);
  Strings order;
  // True just while a test or handler is inside an SDK or network call. A handler that runs during
  // that time writes "inside the call" into the list, which then fails the comparison.
  bool insideCall = false;
  auto* marker = eng().createObject("marker")->addComponent<FrameMarker>();
  frames(1);  // the marker has started
  // Set after the starting frame, so the recording begins with a clean frame.
  marker->out = &order;
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Loaded, [&](const AdEvent&) {
    order.push_back(insideCall ? "loaded inside the call" : "loaded");
    // The call is made from within a delivery, the case where an event could most easily be handed
    // out recursively.
    insideCall = true;
    sdk().showInterstitial(kUnit);  // its events wait for a later delivery
    insideCall = false;
    order.push_back("loaded handler returns");
  });
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Displayed,
                  [&](const AdEvent&) { order.push_back(insideCall ? "displayed inside the call" : "displayed"); });
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Hidden,
                  [&](const AdEvent&) { order.push_back(insideCall ? "hidden inside the call" : "hidden"); });

  insideCall = true;
  sdk().loadInterstitial(kUnit);
  insideCall = false;
  EXPECT_TRUE(order.empty());
  frames(1);
  // Places delivery between update and late update. The show made by the handler adds nothing to
  // this frame.
  EXPECT_EQ(order, (Strings{"update", "loaded", "loaded handler returns", "lateUpdate"}));
  order.clear();
  frames(1);
  // The "displayed" event queued during the last delivery comes out one frame later, at the same
  // place in the frame.
  EXPECT_EQ(order, (Strings{"update", "displayed", "lateUpdate"}));
  order.clear();
  insideCall = true;
  ASSERT_TRUE(net().complete());
  insideCall = false;
  EXPECT_TRUE(order.empty());
  frames(1);
  EXPECT_EQ(order, (Strings{"update", "hidden", "lateUpdate"}));
}

TEST_F(AdsSdkTest, AShowTakesTheWaitingAdAndEndsAsTheViewerEndsIt) {
  // Ways for a shown ad to end: watched to the end, closed early, failed while displaying, or left
  // to run out its time. Watching to the end or running out brings the reward of a rewarded ad;
  // closing early or failing does not. "revenue paid" follows "displayed" however the ad ends.
  enum class End { Complete, Close, FailDisplay, ByItself };
  struct Case {
    AdFormat format;
    End end;
    Strings events;
  } cases[] = {
      {AdFormat::Rewarded, End::Complete, {"displayed", "revenue paid", "received reward", "hidden"}},
      {AdFormat::Rewarded, End::ByItself, {"displayed", "revenue paid", "received reward", "hidden"}},
      {AdFormat::Rewarded, End::Close, {"displayed", "revenue paid", "hidden"}},
      {AdFormat::Rewarded, End::FailDisplay, {"displayed", "revenue paid", "display failed"}},
      {AdFormat::Interstitial, End::Complete, {"displayed", "revenue paid", "hidden"}},
      {AdFormat::Interstitial, End::ByItself, {"displayed", "revenue paid", "hidden"}},
      {AdFormat::Interstitial, End::FailDisplay, {"displayed", "revenue paid", "display failed"}},
      {AdFormat::AppOpen, End::ByItself, {"displayed", "revenue paid", "hidden"}},
      {AdFormat::AppOpen, End::Close, {"displayed", "revenue paid", "hidden"}},
  };
  for (AdFormat f : kFullscreen) listen(f);
  net().setReward("coins", 25);
  eng().setTimeScale(0);  // ads run on real time, also while the game is paused
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(formatName(c.format)) + " end #" + std::to_string(static_cast<int>(c.end)));
    // Has to be set before the show. In the other cases the ad stays up until the test ends it.
    net().setAutoClose(c.end == End::ByItself);
    loadReady(c.format);
    // Read from the real clock, which keeps running although the time scale is 0. The showing ad
    // has to carry the same start time.
    const double shownAt = eng().time().real;
    show(c.format);
    EXPECT_FALSE(ready(c.format));
    const AdNetwork::ShowingAd* s = net().showing();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, c.format);
    EXPECT_DOUBLE_EQ(s->since, shownAt);
    EXPECT_DOUBLE_EQ(s->duration, net().showSeconds(c.format));
    if (c.end == End::ByItself) {
      // Stops 0.1 s before the ad's duration is up, then steps 0.2 s, which ends 0.1 s past it.
      // The two checks bracket the moment at which the ad closes by itself.
      seconds(net().showSeconds(c.format) - 0.1);
      EXPECT_NE(net().showing(), nullptr) << "ended early";
      seconds(0.2);
    } else {
      frames(1);
      const bool ended = c.end == End::Complete ? net().complete()
                         : c.end == End::Close  ? net().close()
                                                : net().failDisplay();
      EXPECT_TRUE(ended);
      frames(1);
    }
    Strings expected;
    for (auto& e : c.events) expected.push_back(std::string(formatName(c.format)) + " " + e);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(net().showing(), nullptr);
    // Each event once per ad: the ended ad cannot be ended again.
    EXPECT_FALSE(net().complete());
    EXPECT_FALSE(net().close());
    EXPECT_FALSE(net().failDisplay());
    // Gives a repeated event time to be delivered before the list is compared again.
    frames(2);
    EXPECT_EQ(heard, expected);
  }
}

TEST_F(AdsSdkTest, ReceivedRewardCarriesTheAdUnitLabelAndAmount) {
  net().setReward("coins", 25);
  // Starts out empty, so the checks below also fail when the reward event does not arrive.
  AdEvent got;
  sdk().onAdEvent(AdFormat::Rewarded, AdEventKind::ReceivedReward, [&](const AdEvent& e) { got = e; });
  loadReady(AdFormat::Rewarded);
  sdk().showRewarded(kUnit);
  net().complete();
  frames(1);
  EXPECT_EQ(got.adUnitId, kUnit);
  EXPECT_EQ(got.reward.label, "coins");
  EXPECT_EQ(got.reward.amount, 25);
}

TEST_F(AdsSdkTest, ShowingWhenNotReadyDoesNothing) {
  for (AdFormat f : kFullscreen) listen(f);
  for (AdFormat f : kFullscreen) {
    SCOPED_TRACE(formatName(f));
    show(f);  // never loaded
    load(f);
    show(f);  // still loading
    // Two frames per format make six in all, about 0.1 s. That is well below the 0.5 s latency, so
    // no earlier load has answered by the last round and `heard` can stay empty.
    frames(2);
    EXPECT_EQ(net().showing(), nullptr);
    EXPECT_TRUE(heard.empty());
  }
}

TEST_F(AdsSdkTest, ASecondFullscreenShowFailsAndItsAdKeepsWaiting) {
  // Listens to rewarded events alone, so the interstitial's own "displayed" does not appear in the
  // list.
  listen(AdFormat::Rewarded);
  loadReady(AdFormat::Interstitial);
  loadReady(AdFormat::Rewarded);
  sdk().showInterstitial(kUnit);
  sdk().showRewarded(kUnit);
  frames(1);
  EXPECT_EQ(heard, Strings{"rewarded display failed"});
  EXPECT_EQ(last.error.code, AdErrorCode::AlreadyShowing);
  EXPECT_EQ(net().showing()->format, AdFormat::Interstitial);
  EXPECT_TRUE(sdk().isRewardedReady(kUnit));
  net().close();
  // Works without a new load, because the refused show did not use up the ad, and without a frame
  // in between, because close() frees the screen at once.
  sdk().showRewarded(kUnit);
  EXPECT_EQ(net().showing()->format, AdFormat::Rewarded);
}

TEST_F(AdsSdkTest, EveryCallIsRecordedInOrderByItsShortName) {
  sdk().createBanner(kUnit, engine::ads::BannerPosition::TopCenter);
  sdk().setBannerWidth(kUnit, 320);
  sdk().showBanner(kUnit);
  sdk().hideBanner(kUnit);
  sdk().createMRec(kUnit, engine::ads::AdViewPosition::BottomLeft);
  sdk().showMRec(kUnit);
  sdk().hideMRec(kUnit);
  for (AdFormat f : kFullscreen) {
    load(f);
    ready(f);  // asking is not a call
    show(f);
  }
  // The first two entries come from SetUp. The show calls are listed although their ads are still
  // loading, so a call is recorded whether or not it has an effect.
  EXPECT_EQ(std::vector<std::string>(net().calls().begin(), net().calls().end()),
            (Strings{"setSdkKey", "initialize", "createBanner", "setBannerWidth", "showBanner", "hideBanner",
                     "createMRec", "showMRec", "hideMRec", "loadInterstitial", "showInterstitial", "loadRewarded",
                     "showRewarded", "loadAppOpen", "showAppOpen"}));
}

TEST_F(AdsSdkTest, BannerAndRectangleShowOnlyWhenAskedAndFilled) {
  struct Case {
    AdFormat format;
    bool fill;
    int position;  // BottomCenter for the banner, CenterRight for the rectangle
  } cases[] = {{AdFormat::Banner, true, 7}, {AdFormat::MRec, true, 5}, {AdFormat::Banner, false, 7},
               {AdFormat::MRec, false, 5}};
  // Shorter than the 11 s waited below, so that a view left without an ad gets one more try within
  // that time.
  net().setViewRetrySeconds(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(formatName(c.format)) + (c.fill ? " fill" : " nofill"));
    // Filled and unfilled cases use different ids, because views from earlier rows still exist in
    // the same engine.
    const std::string id = c.fill ? "aaaaaaaaaaaaaaaa" : "bbbbbbbbbbbbbbbb";
    const bool banner = c.format == AdFormat::Banner;
    net().setFill(c.format, c.fill);
    if (banner) sdk().createBanner(id, engine::ads::BannerPosition::BottomCenter);
    else sdk().createMRec(id, engine::ads::AdViewPosition::CenterRight);
    // Longer than the load latency, so the view already has its answer when the next checks run. A
    // filled view still has to stay hidden until it is asked to show.
    seconds(1);
    ASSERT_NE(net().view(c.format, id), nullptr);
    EXPECT_EQ(net().view(c.format, id)->position, c.position);
    EXPECT_FALSE(net().view(c.format, id)->visible()) << "creating does not show";
    if (banner) sdk().showBanner(id);
    else sdk().showMRec(id);
    EXPECT_EQ(net().view(c.format, id)->visible(), c.fill);
    // A view without an ad asks again later and shows once the network fills it.
    net().setFill(c.format, true);
    seconds(11);
    EXPECT_TRUE(net().view(c.format, id)->visible());
    if (banner) sdk().hideBanner(id);
    else sdk().hideMRec(id);
    EXPECT_FALSE(net().view(c.format, id)->visible());
  }
}

TEST_F(AdsSdkTest, ViewCallsOnAMissingViewOrWithABadWidthAreRefusedWithAnError) {
  struct Case {
    std::function<void(AdsSdk&)> call;
    const char* error;
  } cases[] = {
      {[](AdsSdk& s) { s.showBanner("ffffffffffffffff"); }, "error: ads: showBanner for a banner that was not created"},
      {[](AdsSdk& s) { s.hideMRec("ffffffffffffffff"); }, "error: ads: hideMRec for a rectangle that was not created"},
      {[](AdsSdk& s) { s.setBannerWidth(kUnit, -5); }, "error: ads: setBannerWidth needs a width of 0 dp or more; ignored"},
      {[](AdsSdk& s) { s.setBannerWidth(kUnit, std::nanf("")); },
       "error: ads: setBannerWidth needs a width of 0 dp or more; ignored"},
  };
  sdk().createBanner(kUnit, engine::ads::BannerPosition::TopCenter);
  // Gives the banner a valid width first, so the check at the end can tell that the refused widths
  // left it unchanged.
  sdk().setBannerWidth(kUnit, 320);
  for (auto& c : cases) {
    c.call(sdk());
    // Looks at the newest log line, so each refused call has to log its own error.
    EXPECT_EQ(eng().log().lines().back(), c.error);
  }
  EXPECT_EQ(net().view(AdFormat::Banner, kUnit)->widthDp, 320);
  // Asking to show a missing banner must not create one.
  EXPECT_EQ(net().view(AdFormat::Banner, "ffffffffffffffff"), nullptr);
}

TEST_F(AdsSdkTest, HandlersOfADestroyedOwnerAreNotCalled) {
  net().setLatency(0);
  int calls = 0;
  engine::GameObject* owner = eng().createObject("owner");
  auto* marker = owner->addComponent<FrameMarker>();
  // Passing the marker as owner ties the handler to its lifetime; this is what lets the handler
  // hold a raw pointer to it.
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Loaded, [&calls, marker](const AdEvent&) {
    ++calls;
    marker->out = nullptr;  // would touch freed memory if called after the owner died
  }, marker);
  eng().destroy(owner);
  frames(1);  // destruction happens at the end of a frame
  sdk().loadInterstitial(kUnit);
  frames(2);
  EXPECT_EQ(calls, 0);
  // The load itself went through, so the count of 0 comes from the dropped handler and not from a
  // missing event.
  EXPECT_TRUE(sdk().isInterstitialReady(kUnit));
}

TEST_F(AdsSdkTest, AHandlerMayAddAndRemoveHandlersWhileEventsAreDelivered) {
  net().setLatency(0);
  Strings order;
  engine::GameObject* owner = eng().createObject("owner");
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Loaded, [&](const AdEvent&) {
    order.push_back("first");
    sdk().removeHandlers(owner);
    for (int i = 0; i < 64; ++i)  // enough to move the list's storage
      sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Hidden, [](const AdEvent&) {});
  });
  // Subscribed to the same event after the first handler, so it is still waiting its turn when
  // that handler removes it. It must not run even in the delivery already under way.
  sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::Loaded, [&](const AdEvent&) { order.push_back("removed"); },
                  owner);
  sdk().loadInterstitial(kUnit);
  frames(1);
  EXPECT_EQ(order, Strings{"first"});
}

TEST(AdsSdkUninitialised, CallsBeforeInitializeAreRefusedAndLoadsFail) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  // Builds its own engine, because the fixture would already have called initialize().
  engine::Engine eng(std::move(cfg));
  auto& sdk = eng.service<AdsSdk>();
  eng.service<AdNetwork>().setLatency(0);
  AdEvent got;
  sdk.onAdEvent(AdFormat::Rewarded, AdEventKind::LoadFailed, [&](const AdEvent& e) { got = e; });
  sdk.createBanner(kUnit, engine::ads::BannerPosition::TopCenter);
  sdk.loadRewarded(kUnit);
  // `got` starts without an error, so None here means that no failure has been delivered yet.
  EXPECT_EQ(got.error.code, AdErrorCode::None) << "never inside the call";
  eng.step(1.0 / 60);
  EXPECT_EQ(got.error.code, AdErrorCode::NotInitialized);
  EXPECT_EQ(eng.service<AdNetwork>().view(AdFormat::Banner, kUnit), nullptr);
  Strings adsLines;
  // Keeps the ad lines alone, so other engine messages do not disturb the comparison.
  for (auto& l : eng.log().lines())
    if (l.find("ads:") != std::string::npos) adsLines.push_back(l);
  EXPECT_EQ(adsLines, (Strings{"error: ads: createBanner before initialize; ignored",
                               "error: ads: loadRewarded before initialize; ignored"}));
}

TEST_F(AdsSdkTest, SdkKeyProblemsAreLoggedWithoutTheKey) {
  struct Case {
    std::string key;
    const char* error;  // null: no error
  } cases[] = {
      {std::string(86, 'A'), nullptr},
      {"", "error: ads: initialize without an SDK key"},
      {"Secret-but-malformed-key", "error: ads: the SDK key is not 86 letters and digits"},
      {std::string(85, 'Z'), "error: ads: the SDK key is not 86 letters and digits"},
  };
  for (auto& c : cases) {
    // Marks where this row's lines begin. One service runs through all the rows, and its log keeps
    // growing.
    const size_t before = eng().log().count();
    sdk().setSdkKey(c.key);
    sdk().initialize();
    Strings added(eng().log().lines().begin() + static_cast<long>(before), eng().log().lines().end());
    // Demands the exact text, so a message that contained the key would fail.
    EXPECT_EQ(added, c.error ? Strings{c.error} : Strings{}) << c.key;
    // A malformed or empty key is reported but still stored, replacing the one before.
    EXPECT_EQ(sdk().sdkKey(), c.key);
  }
}

TEST_F(AdsSdkTest, SdkInitialisedIsReportedAfterTheCallAndLoadsNeedNotWaitForIt) {
  net().setLatency(0.5);
  bool initialised = false;
  // SetUp has already called initialize(), but no frame has run since, so this handler is in place
  // before anything is reported.
  sdk().onSdkInitialized([&] { initialised = true; });
  sdk().initialize();
  sdk().loadInterstitial(kUnit);  // right away, before initialisation is reported
  EXPECT_FALSE(initialised);
  // Long enough for both the initialization report and the 0.5 s load.
  seconds(0.6);
  EXPECT_TRUE(initialised);
  EXPECT_TRUE(sdk().isInitialized());
  EXPECT_TRUE(sdk().isInterstitialReady(kUnit));
}
