/*
 * Drives the ads manager against an ad network that can be told to refuse loads, delay answers or
 * end an ad, and that records the calls made to it. A test creates a manager, runs frames so that
 * it starts and the answers come in as events, then compares calls, log lines and ad state. An
 * ended interstitial or rewarded ad loads the next, and a failed load waits in game time before
 * another try. The manager instance and the reward callback are held per engine run, so table rows
 * that need a clean start make a new engine.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/ads/AdsSdk.h"
#include "game/ads/AdsManagerApplovin.h"
#include "tests/support/EngineFixture.h"

using engine::ads::AdEvent;
using engine::ads::AdEventKind;
using engine::ads::AdFormat;
using engine::ads::AdNetwork;
using engine::ads::AdsSdk;
using game::AdsManagerApplovin;
using Strings = std::vector<std::string>;

class AdsManagerTest : public krv::test::EngineFixture {
 protected:
  // Removes the delay from the answers, though they still arrive in a later frame and not inside
  // the call.
  void SetUp() override { net().setLatency(0); }

  AdNetwork& net() { return eng().service<AdNetwork>(); }
  AdsSdk& sdk() { return eng().service<AdsSdk>(); }

  /// A manager on its own object; `setup` plays the scene's field values. It starts on the next frame.
  AdsManagerApplovin* addManager(const std::function<void(AdsManagerApplovin&)>& setup = {}) {
    auto* m = eng().createObject("AdsManager")->addComponent<AdsManagerApplovin>();
    if (setup) setup(*m);
    return m;
  }
  AdsManagerApplovin* startManager(const std::function<void(AdsManagerApplovin&)>& setup = {}) {
    AdsManagerApplovin* m = addManager(setup);
    frames(2);  // started, and the first loads answered
    return m;
  }
  /// A fresh engine run, for tables whose rows each need their own single manager.
  void restart() {
    // The manager, services and ad records of the old run go with it, so pointers and references
    // taken before this call must not be used afterwards.
    engine_ = std::make_unique<engine::Engine>(quiet());  // made before the old run ends
    // SetUp did this for the first run only.
    net().setLatency(0);
  }
  static engine::EngineConfig quiet() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    return cfg;
  }
  Strings calls() {
    auto& c = net().calls();
    return Strings(c.begin(), c.end());
  }
  // Filters the recorded calls by name. The result keeps the order in which the calls were made,
  // with repeats, whatever the order of the names given.
  Strings callsOf(std::initializer_list<const char*> names) {
    Strings out;
    for (auto& c : calls())
      for (const char* n : names)
        if (c == n) out.push_back(c);
    return out;
  }
  size_t callCount(const char* name) { return callsOf({name}).size(); }
  // Log lines added after mark, which a test takes from the log's count before the step it checks.
  // The mark is capped at the number of lines held, so a larger one gives an empty list and not an
  // iterator past the end.
  Strings logSince(size_t mark) {
    auto& l = eng().log().lines();
    return Strings(l.begin() + static_cast<long>(std::min(mark, l.size())), l.end());
  }
};

TEST_F(AdsManagerTest, StartingInitialisesTheSdkAndAsksForEveryFormatInOrder) {
  // Both values of the flag run, each on its own engine. The call lists differ by one entry: the
  // banner is created either way, and showBanner follows only when the flag is set.
  for (bool showBanner : {false, true}) {
    SCOPED_TRACE(showBanner ? "isShowBanner" : "banner hidden");
    restart();
    AdsManagerApplovin* m = startManager([&](AdsManagerApplovin& a) {
      a.isShowBanner = showBanner;
      a._BannerPosition = engine::ads::BannerPosition::BottomCenter;
      a._MRECBannerPosition = engine::ads::AdViewPosition::TopRight;
    });
    Strings expected{"setSdkKey", "initialize", "createBanner", "setBannerWidth"};
    if (showBanner) expected.push_back("showBanner");
    for (const char* c : {"createMRec", "loadInterstitial", "loadRewarded", "loadAppOpen"}) expected.push_back(c);
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(logSince(0),
              (Strings{"Initial Max AppLovin", "Initial MRec AppLovin", "Initial Inters AppLovin", "Load Inters AppLovin",
                       "Initial Reward AppLovin", "Load Reward AppLovin", "Applovin:AppOpen Ad : Initialize",
                       "Applovin:AppOpen Ad :LoadRequest"}));
    EXPECT_EQ(AdsManagerApplovin::shared(eng()).instance.get(), m);
    EXPECT_EQ(sdk().sdkKey(), m->LovinSdk);
    const AdNetwork::AdView* banner = net().view(AdFormat::Banner, m->LovinBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->widthDp, 320);
    EXPECT_EQ(banner->position, static_cast<int>(engine::ads::BannerPosition::BottomCenter));
    EXPECT_EQ(banner->visible(), showBanner);
    const AdNetwork::AdView* mrec = net().view(AdFormat::MRec, m->LovinMrec);
    ASSERT_NE(mrec, nullptr);
    EXPECT_EQ(mrec->position, static_cast<int>(engine::ads::AdViewPosition::TopRight));
    EXPECT_FALSE(mrec->visible());
    EXPECT_TRUE(sdk().isInterstitialReady(m->LovinInters));
    EXPECT_TRUE(sdk().isRewardedReady(m->LovinReward));
  }
}

TEST_F(AdsManagerTest, DefaultsComeFromTheDeploymentSettingsAndTheManagerOutlivesSceneLoads) {
  const engine::Json& s = eng().settings("ads");
  AdsManagerApplovin* m = startManager();
  EXPECT_EQ(m->LovinBanner, s["adUnits"]["banner"]);
  EXPECT_EQ(m->LovinMrec, s["adUnits"]["mrec"]);
  EXPECT_EQ(m->LovinInters, s["adUnits"]["interstitial"]);
  EXPECT_EQ(m->LovinReward, s["adUnits"]["rewarded"]);
  EXPECT_EQ(m->LovinSdk, s["sdkKey"]);
  EXPECT_EQ(m->LovinAppOpen, "");
  for (const std::string* id : {&m->LovinBanner, &m->LovinMrec, &m->LovinInters, &m->LovinReward}) {
    EXPECT_EQ(id->size(), 16u);
    EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
  }
  EXPECT_EQ(m->LovinSdk.size(), 86u);

  eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest&) { e.createObject("Level"); });
  // loadScene only leaves a request, and loadPendingScene carries it out. The loader makes a plain
  // object and no manager, so the one found afterwards must have survived the load.
  eng().loadScene("Next");
  eng().loadPendingScene();
  ASSERT_NE(eng().findObjectOfType<AdsManagerApplovin>(), nullptr);
  EXPECT_EQ(AdsManagerApplovin::shared(eng()).instance.get(), m);
}

TEST_F(AdsManagerTest, DefaultsComeFromTheManagersOwnRunWhicheverRunsEndedBefore) {
  // Copied, because the settings it comes from belong to a run that ends below.
  const std::string banner = eng().settings("ads")["adUnits"]["banner"];
  auto second = std::make_unique<engine::Engine>(quiet());
  auto third = std::make_unique<engine::Engine>(quiet());
  engine_.reset();  // the first run ends while two later ones go on,
  second.reset();   // then the middle one, before the last
  // From here the fixture works on the third run. A manager that looked its settings up through
  // the first or second engine would reach one that is gone.
  engine_ = std::move(third);
  net().setLatency(0);
  AdsManagerApplovin* m = startManager();
  EXPECT_EQ(m->LovinBanner, banner);
  EXPECT_EQ(AdsManagerApplovin::shared(eng()).instance.get(), m);
  EXPECT_TRUE(sdk().isRewardedReady(m->LovinReward));
}

TEST_F(AdsManagerTest, SceneDataReachesEveryFieldByItsNameAndCallbacksCannotComeFromData) {
  AdsManagerApplovin* m = addManager();
  const engine::TypeInfo& t = AdsManagerApplovin::staticType();
  Strings names;
  for (auto& f : t.fields) names.push_back(f.name);
  EXPECT_EQ(names, (Strings{"instance", "retryAttempt", "LovinBanner", "LovinMrec", "LovinInters", "LovinReward",
                            "LovinAppOpen", "LovinSdk", "_BannerPosition", "_MRECBannerPosition", "isShowBanner",
                            "NotifyReward"}));
  engine::FieldContext ctx;
  // Goes through the registered field and its JSON conversion, so names, parsing and errors are
  // tested and not plain assignment. The position enums take a name or a number in range: 4 gives
  // CenterLeft, and 12 throws.
  auto set = [&](const char* name, const char* json) { t.findField(name)->set(m, engine::Json::parse(json), ctx); };
  set("LovinAppOpen", R"("00000000000000aa")");
  set("_BannerPosition", R"("BottomRight")");
  set("_MRECBannerPosition", "4");
  set("isShowBanner", "true");
  set("NotifyReward", "null");
  EXPECT_EQ(m->LovinAppOpen, "00000000000000aa");
  EXPECT_EQ(m->_BannerPosition, engine::ads::BannerPosition::BottomRight);
  EXPECT_EQ(m->_MRECBannerPosition, engine::ads::AdViewPosition::CenterLeft);
  EXPECT_TRUE(m->isShowBanner);
  // The callback field accepts null but not a name, so data cannot choose what a reward runs.
  EXPECT_THROW(set("NotifyReward", R"("GiveCoins")"), engine::FieldError);
  EXPECT_THROW(set("_BannerPosition", "12"), engine::FieldError);
  EXPECT_EQ(t.findOp("ShowRewardedVideo"), nullptr) << "takes a callback, so code calls it";
  for (const char* op : {"ShowBannerLovin", "HideBannerLovin", "ShowMRecAdsLovin", "HideMRecAdsLovin", "LoadInterstitial",
                         "ShowInterstitial", "LoadRewardedAd", "ShowRewardLovin", "LoadAppOpenLovin", "ShowAppOpenLovin"})
    EXPECT_TRUE(t.findOp(op) && t.findOp(op)->isPublic) << op;
}

// Everything loads at start; then the interstitial runs dry and the closed ad's reload starts the back-off.
TEST_F(AdsManagerTest, FailedLoadsRetryAfterADoublingPauseSharedWithTheRewardedFormat) {
  // The pause doubles from 2 s and stops growing at 64 s. The count may hold whatever a scene
  // stored, so extremes are covered: INT_MAX must give the cap without overflowing, and -3 must
  // behave like a fresh count. Each runSeconds exceeds the sum of its pauses, for example 190 s of
  // pauses in a 200 s run.
  struct Case {
    const char* name;
    int storedCount;  // retryAttempt as the scene left it
    size_t rewardedLoadsAfterFailures;  // 0: never
    double runSeconds;
    std::vector<double> pauses;  // game seconds from each failure to the next request
  } cases[] = {
      {"five in a row, then 64 s", 0, 0, 200, {2, 4, 8, 16, 32, 64, 64}},
      {"a rewarded load resets the count", 0, 2, 10, {2, 4, 2}},
      {"a huge stored count", INT_MAX, 0, 70, {64}},
      {"a negative stored count", -3, 0, 3, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    AdsManagerApplovin* m = startManager();
    ASSERT_TRUE(sdk().isInterstitialReady(m->LovinInters));
    std::vector<double> failures, requests;
    sdk().onAdEvent(AdFormat::Interstitial, AdEventKind::LoadFailed, [&](const AdEvent&) {
      failures.push_back(eng().now());
      // The size is at least 1 here, so a row with 0 never gets in. In the second row the 4 s
      // pause after the second failure still stands; the rewarded reload then resets the shared
      // count, and the third failure waits 2 s again.
      if (failures.size() == c.rewardedLoadsAfterFailures) {
        m->ShowRewardLovin();  // watched and closed: its reload succeeds
        net().close();
      }
    });
    // Set after the start because a successful rewarded load resets the count, and one has just
    // come in.
    m->retryAttempt = c.storedCount;
    // The interstitial already loaded can still be shown; it is the reload after its close that
    // fails.
    net().setFill(AdFormat::Interstitial, false);
    m->ShowInterstitial();
    frames(1);
    net().close();
    // Taken before the next frame, so the reload that follows the close counts as the first
    // request. That shifts the lists by one: requests[0] leads to failures[0], and requests[1] is
    // the retry after it.
    size_t seen = callCount("loadInterstitial");
    const double end = eng().now() + c.runSeconds;
    while (eng().now() < end) {
      frames(1);
      if (size_t n = callCount("loadInterstitial"); n > seen) {
        requests.push_back(eng().now());
        seen = n;
      }
    }
    ASSERT_GE(requests.size(), c.pauses.size() + 1);
    for (size_t i = 0; i < c.pauses.size(); ++i) EXPECT_NEAR(requests[i + 1] - failures[i], c.pauses[i], 1e-6) << i;
  }
}

TEST_F(AdsManagerTest, EachRetryIsLoggedWithItsPause) {
  net().setFill(AdFormat::Interstitial, false);
  net().setFill(AdFormat::Rewarded, false);
  startManager();
  // Long enough for the interstitial's retry at 2 s, whose failure takes the third step of 8 s,
  // and too short for the rewarded retry at 4 s.
  seconds(2.5);
  Strings retries;
  for (auto& l : eng().log().lines())
    if (l.find("retry") != std::string::npos) retries.push_back(l);
  // Both formats fail at start and share one count; the interstitial failed first.
  EXPECT_EQ(retries, (Strings{"Inters retry in 2 s", "Reward retry in 4 s", "Inters retry in 8 s"}));
}

TEST_F(AdsManagerTest, RetriesWaitWhileTheTimeScaleIsZero) {
  net().setFill(AdFormat::Interstitial, false);
  startManager();  // failed once: the next try is 2 s of game time away
  ASSERT_EQ(callCount("loadInterstitial"), 1u);
  seconds(1);
  eng().setTimeScale(0);
  seconds(30);
  EXPECT_EQ(callCount("loadInterstitial"), 1u);
  eng().setTimeScale(1);
  // 1 s before the stop and 0.9 s after it make 1.9 s of game time, just short of the 2 s pause,
  // and the next 0.2 s goes past it. The 30 s at scale zero count for nothing.
  seconds(0.9);
  EXPECT_EQ(callCount("loadInterstitial"), 1u);
  seconds(0.2);
  EXPECT_EQ(callCount("loadInterstitial"), 2u);
}

TEST_F(AdsManagerTest, ARewardGoesOnlyToTheCallbackOfTheVideoThatEarnedIt) {
  enum class End { Complete, ByItself, Close, FailDisplay };
  struct Case {
    End end;
    int firstCalls;
  } cases[] = {{End::Complete, 1}, {End::ByItself, 1}, {End::Close, 0}, {End::FailDisplay, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    restart();
    AdsManagerApplovin* m = startManager();
    int first = 0, second = 0;
    // Only the ByItself row lets the ad run its length; in the others it stays up until the test
    // ends it.
    net().setAutoClose(c.end == End::ByItself);
    m->ShowRewardedVideo([&] { ++first; });
    ASSERT_NE(net().showing(), nullptr);
    if (c.end == End::ByItself) {
      seconds(net().showSeconds(AdFormat::Rewarded) + 0.1);
    } else {
      const bool ended = c.end == End::Complete ? net().complete()
                         : c.end == End::Close  ? net().close()
                                                : net().failDisplay();
      ASSERT_TRUE(ended);
      EXPECT_EQ(first, 0) << "never inside the call that ended the video";
    }
    frames(2);  // delivered, and the next video loaded
    EXPECT_EQ(first, c.firstCalls);
    ASSERT_TRUE(sdk().isRewardedReady(m->LovinReward)) << "the next video is loaded after the first ends";
    // A second video in the same run, with its own callback: whether or not the first was paid,
    // its callback must not run now.
    m->ShowRewardedVideo([&] { ++second; });
    net().complete();
    frames(2);
    EXPECT_EQ(first, c.firstCalls);
    EXPECT_EQ(second, 1);
  }
}

TEST_F(AdsManagerTest, ShowRewardedVideoWhileNotReadyDropsItsCallbackAndKeepsTheOldOne) {
  AdsManagerApplovin* m = startManager();
  int a = 0, b = 0;
  m->ShowRewardedVideo([&] { ++a; });
  // Refused before the video completes, so the reload that follows fails and no rewarded ad is
  // ready for the next call.
  net().setFill(AdFormat::Rewarded, false);
  net().complete();
  frames(2);  // rewarded, hidden, and the reload failed
  ASSERT_EQ(a, 1);
  ASSERT_FALSE(sdk().isRewardedReady(m->LovinReward));
  const size_t mark = eng().log().count();
  m->ShowRewardedVideo([&] { ++b; });
  EXPECT_EQ(logSince(mark), Strings{"Show Reward AppLovin"});
  EXPECT_EQ(net().showing(), nullptr);
  // This is the call from the first video; the second attempt did not reach the network.
  EXPECT_EQ(callCount("showRewarded"), 1u);

  net().setFill(AdFormat::Rewarded, true);
  seconds(3);  // the retry after 2 s loads a video
  ASSERT_TRUE(sdk().isRewardedReady(m->LovinReward));
  m->ShowRewardLovin();  // leaves NotifyReward as it is
  net().complete();
  frames(1);
  // The callback stored for the first video is still in place and is paid again, which makes 2.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
}

TEST_F(AdsManagerTest, ARewardWithNoCallbackOnlyLogsAndTheNextVideoStillLoads) {
  AdsManagerApplovin* m = startManager();
  ASSERT_FALSE(AdsManagerApplovin::shared(eng()).NotifyReward);
  m->ShowRewardLovin();
  const size_t mark = eng().log().count();
  net().complete();
  frames(2);
  EXPECT_EQ(logSince(mark), (Strings{"Reward should give to user ", "Load Reward AppLovin"}));
  EXPECT_TRUE(sdk().isRewardedReady(m->LovinReward));
}

TEST_F(AdsManagerTest, ACallbackMayReplaceNotifyRewardWhileItRuns) {
  AdsManagerApplovin* m = startManager();
  std::string said;
  const std::string words = "a text long enough to live on the heap, not inside the string";
  // words is captured by value and is too long for the usual small-string buffer, so the callback
  // owns heap memory. If the manager ran the stored function in place, the assignment inside would
  // free that memory before it is read.
  m->ShowRewardedVideo([&said, words, &e = eng()] {
    AdsManagerApplovin::shared(e).NotifyReward = nullptr;  // destroys the stored callback
    said = words;                                        // its captures must still be alive
  });
  net().complete();
  frames(1);
  EXPECT_EQ(said, words);
  EXPECT_FALSE(AdsManagerApplovin::shared(eng()).NotifyReward);
}

TEST_F(AdsManagerTest, TheAppOpenAdIsAskedForOnceAndShownWhenItLoads) {
  struct Case {
    const char* name;
    std::string id;
    bool onlineAtStart;
    bool fill;
    Strings appOpenCalls;
    const char* lastAppOpenLog;  // null: none
  } cases[] = {
      {"empty ad unit", "", true, true, {"loadAppOpen"}, "Applovin:AppOpen Ad :LoadRequest"},
      {"filled", "0000000000000a0e", true, true, {"loadAppOpen", "showAppOpen"}, "Applovin:AppOpen Ad:WillDisplay"},
      {"no fill", "0000000000000a0e", true, false, {"loadAppOpen"}, "Applovin:AppOpen Ad :LoadRequest"},
      {"offline at start", "0000000000000a0e", false, true, {}, "Applovin:AppOpen Ad : Initialize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    net().setLatency(0.5);
    net().setFill(AdFormat::AppOpen, c.fill);
    // Set before the manager starts, because the connection matters at the moment it would ask.
    // Coming back online after the first second does not make it ask later.
    if (!c.onlineAtStart) eng().device().setReachability(engine::Reachability::NotReachable);
    startManager([&](AdsManagerApplovin& m) { m.LovinAppOpen = c.id; });
    seconds(1);
    eng().device().setReachability(engine::Reachability::LocalNetwork);
    bool appOpenShown = false;
    for (int i = 0; i < 200 * 60; ++i) {  // long after every retry time: nothing asks again
      frames(1);
      // Remembered across frames, because the ad may be gone again by the end of the loop.
      appOpenShown = appOpenShown || (net().showing() && net().showing()->format == AdFormat::AppOpen);
    }
    EXPECT_EQ(callsOf({"loadAppOpen", "showAppOpen"}), c.appOpenCalls);
    EXPECT_EQ(appOpenShown, c.appOpenCalls.size() == 2);
    std::string lastAppOpen;
    // Keeps the last line that begins with the prefix; rfind with position 0 matches at the start
    // only.
    for (auto& l : eng().log().lines())
      if (l.rfind("Applovin:AppOpen", 0) == 0) lastAppOpen = l;
    EXPECT_EQ(lastAppOpen, c.lastAppOpenLog);
  }
}

TEST_F(AdsManagerTest, ShowAppOpenChecksTheConnectionThenTheInventory) {
  struct Case {
    bool online;
    bool ready;
    const char* log;
    bool shown;
  } cases[] = {
      {true, false, "Applovin:AppOpen Ad No Inventory.", false},
      {false, true, "Applovin:AppOpen Ad:ShowCall:Offline", false},
      {true, true, "Applovin:AppOpen Ad:WillDisplay", true},
  };
  net().setAutoClose(false);
  net().setFill(AdFormat::AppOpen, false);  // the start-up request finds nothing
  AdsManagerApplovin* m = startManager([](AdsManagerApplovin& a) { a.LovinAppOpen = "0000000000000a0e"; });
  // Its loaded handler would show an app-open ad at once; here the ad must wait for the call.
  sdk().removeHandlers(m);
  net().setFill(AdFormat::AppOpen, true);
  // The rows depend on their order: the first needs an empty inventory, and the last leaves an ad
  // on the screen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    if (c.ready) {
      // Back online for the load, whatever the row before left, and only then to the row's own
      // state. In the offline row an ad is ready, so it is the connection that stops the show.
      eng().device().setReachability(engine::Reachability::LocalNetwork);
      sdk().loadAppOpen(m->LovinAppOpen);
      frames(1);
      ASSERT_TRUE(sdk().isAppOpenReady(m->LovinAppOpen));
    }
    eng().device().setReachability(c.online ? engine::Reachability::LocalNetwork : engine::Reachability::NotReachable);
    const size_t mark = eng().log().count();
    m->ShowAppOpenLovin();
    EXPECT_EQ(logSince(mark), Strings{c.log});
    EXPECT_EQ(net().showing() != nullptr, c.shown);
  }
}

TEST_F(AdsManagerTest, BannerAndRectangleOperationsShowAndHideTheirViews) {
  // The rows build on one another with a single manager, so each pair of flags is the state after
  // the operations so far. Showing or hiding one view must leave the other as it was.
  struct Case {
    void (AdsManagerApplovin::*op)();
    const char* log;  // null: logs nothing
    bool bannerVisible;
    bool mrecVisible;
  } cases[] = {
      {&AdsManagerApplovin::ShowBannerLovin, nullptr, true, false},
      {&AdsManagerApplovin::ShowMRecAdsLovin, "Show MRec AppLovin", true, true},
      {&AdsManagerApplovin::HideBannerLovin, nullptr, false, true},
      {&AdsManagerApplovin::HideMRecAdsLovin, "Hide MRec AppLovin", false, false},
  };
  AdsManagerApplovin* m = startManager();
  for (const Case& c : cases) {
    const size_t mark = eng().log().count();
    (m->*c.op)();
    EXPECT_EQ(logSince(mark), c.log ? Strings{c.log} : Strings{});
    EXPECT_EQ(net().anyVisible(AdFormat::Banner), c.bannerVisible);
    EXPECT_EQ(net().anyVisible(AdFormat::MRec), c.mrecVisible);
  }
}

TEST_F(AdsManagerTest, ShowInterstitialShowsOnlyAWaitingAdAndItsEndLoadsTheNext) {
  AdsManagerApplovin* m = startManager();
  net().setAutoClose(false);
  m->ShowInterstitial();
  ASSERT_NE(net().showing(), nullptr);
  EXPECT_EQ(net().showing()->format, AdFormat::Interstitial);
  m->ShowInterstitial();  // nothing waits now
  EXPECT_EQ(callCount("showInterstitial"), 1u);
  net().failDisplay();
  frames(2);
  EXPECT_TRUE(sdk().isInterstitialReady(m->LovinInters)) << "a failed display loads the next ad";
  // One load at the start and one after the failed display.
  EXPECT_EQ(callCount("loadInterstitial"), 2u);
}

TEST_F(AdsManagerTest, TheSdkKeyAndAdUnitIdsNeverReachTheLog) {
  for (const char* key : {"", "Malformed-Secret-Key-1234"}) {
    SCOPED_TRACE(key);
    restart();
    net().setLatency(0.2);
    // Refused loads bring the retry lines into the log, so those are searched too; the 40 s below
    // leave room for several of them.
    net().setFill(AdFormat::Interstitial, false);
    AdsManagerApplovin* m = startManager([&](AdsManagerApplovin& a) {
      if (*key) a.LovinSdk = key;
      a.LovinAppOpen = "00000000000000a0";
    });
    m->ShowBannerLovin();
    m->ShowMRecAdsLovin();
    seconds(1);
    m->ShowRewardedVideo([] {});
    seconds(40);
    m->HideBannerLovin();
    m->HideMRecAdsLovin();
    m->ShowAppOpenLovin();
    seconds(1);
    // An empty value would be found at position 0 of each line, so the search below would fail
    // without any key having been logged.
    ASSERT_FALSE(m->LovinSdk.empty());
    for (const std::string* secret :
         {&m->LovinSdk, &m->LovinBanner, &m->LovinMrec, &m->LovinInters, &m->LovinReward, &m->LovinAppOpen})
      for (auto& line : eng().log().lines()) EXPECT_EQ(line.find(*secret), std::string::npos) << line;
  }
}

TEST_F(AdsManagerTest, ASecondManagerStaysIdleSoRewardsArePaidOnce) {
  AdsManagerApplovin* first = startManager();
  auto* second = eng().createObject("AnotherAdsManager")->addComponent<AdsManagerApplovin>();
  // Taken after the second manager is created and before the frame that starts it, so the lines
  // compared are the ones its start adds.
  const size_t mark = eng().log().count();
  frames(1);
  EXPECT_EQ(logSince(mark), Strings{"AdsManagerApplovin: another manager is already running; this one stays idle"});
  EXPECT_EQ(AdsManagerApplovin::shared(eng()).instance.get(), first);
  int rewards = 0;
  // The idle manager can still show a video: the callback goes into the state shared by the run,
  // and the first manager's handler pays it. Had both registered handlers, rewards would be 2.
  second->ShowRewardedVideo([&] { ++rewards; });
  net().complete();
  frames(2);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(callCount("initialize"), 1u);
}
