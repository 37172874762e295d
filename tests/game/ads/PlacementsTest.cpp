/*
 * Drives the game's ad placements and its consent screen against the engine's AdNetwork service,
 * then reads back the network's calls, the log and the stored coins. The placement tests start a
 * manager, add a placement component to a new object and then close or complete the ad by hand.
 * The consent tests follow the first scene's controller, once across several engines that share a
 * store file and once up to the scene load after OK.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ads/AdNetwork.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsConsentFirstController.h"
#include "game/ads/AdsManagerApplovin.h"
#include "game/ads/BannerAdz.h"
#include "game/ads/RewardedVideoAdz.h"
#include "game/ads/Show_Admob_InterstitialAd.h"
#include "game/menus/KRV_MainMenu.h"
#include "tests/support/EngineFixture.h"

using engine::ads::AdFormat;
using engine::ads::AdNetwork;

class Placements : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    // Without latency a load needs only a few frames to answer, and with automatic closing off an
    // ad stays up until the test calls close() or complete().
    net().setLatency(0);
    net().setAutoClose(false);
  }
  AdNetwork& net() { return eng().service<AdNetwork>(); }
  // Call this before adding a placement that should find an ad: the loads requested at start are
  // answered within the two frames run here.
  game::AdsManagerApplovin* startManager() {
    auto* m = eng().createObject("Ads")->addComponent<game::AdsManagerApplovin>();
    frames(2);  // started, first loads answered
    return m;
  }
  template <class T>
  T* placement(const char* name) {
    return eng().createObject(name)->addComponent<T>();
  }
  // Counts exact matches of the whole entry, so a call recorded with extra text would not be
  // counted.
  int showsOf(const char* call) {
    int n = 0;
    for (auto& c : net().calls()) n += c == call;
    return n;
  }
  int logged(std::string_view line) {
    int n = 0;
    for (auto& l : eng().log().lines()) n += l == line;
    return n;
  }
};

TEST_F(Placements, BannerFollowsItsObjectAndHidesEvenOffline) {
  auto* m = startManager();
  auto* banner = placement<game::BannerAdz>("BannerSpot");
  EXPECT_TRUE(net().view(AdFormat::Banner, m->LovinBanner)->shown);
  // Going offline first shows that hiding does not depend on the connection, while showing again
  // does.
  eng().device().setReachability(engine::Reachability::NotReachable);
  banner->gameObject().setActive(false);
  EXPECT_FALSE(net().view(AdFormat::Banner, m->LovinBanner)->shown);
  banner->gameObject().setActive(true);  // offline: no new request
  EXPECT_FALSE(net().view(AdFormat::Banner, m->LovinBanner)->shown);
}

TEST_F(Placements, EachActivationAsksForOneInterstitialThatShowsOnlyIfOneIsLoaded) {
  startManager();
  auto* spot = placement<game::Show_Admob_InterstitialAd>("WinPanel");
  EXPECT_EQ(showsOf("showInterstitial"), 1);
  // Closing matters twice here: it ends the first ad and it sets off the load that the next
  // activation comes too early for.
  net().close();  // the player closes it; the manager asks for the next one at once
  spot->gameObject().setActive(false);
  spot->gameObject().setActive(true);  // the replacement has not answered yet
  // The log line counts activations and the network call counts real shows. The second activation
  // makes it 2 logged against 1 shown, and the third, after the load, 3 against 2.
  EXPECT_EQ(logged("Show Inters AppLovin"), 2);
  EXPECT_EQ(showsOf("showInterstitial"), 1);
  frames(2);  // the replacement loads
  spot->gameObject().setActive(false);
  spot->gameObject().setActive(true);
  EXPECT_EQ(logged("Show Inters AppLovin"), 3);
  EXPECT_EQ(showsOf("showInterstitial"), 2);
}

TEST_F(Placements, CoinRewardWithNoVideoReadyLogsButPaysNothing) {
  // Fill has to be off before the manager starts, because its first loads are answered inside
  // startManager.
  net().setFill(AdFormat::Rewarded, false);
  startManager();
  eng().store().setInt("Coins", 300);
  placement<game::RewardedVideoAdz>("Video")->CoinReward();
  // Ten seconds leave time for a late payment, so the unchanged 300 is not just a check made too
  // soon.
  seconds(10);
  EXPECT_EQ(logged("Cashback"), 1);
  EXPECT_EQ(eng().store().getInt("Coins"), 300);
}

TEST_F(Placements, VideoRewardPaysTwoHundredAndRefreshesTheMainMenu) {
  startManager();
  eng().store().setInt("Coins", 1000);
  // The menu is built detached so that totalTxt is set before the component goes live. The balance
  // must then read 1000 + 200 = 1200 both in the store and on the label.
  auto* menuObj = eng().createDetached("Menu");
  auto* balance = eng().createObject("Balance")->addComponent<engine::ui::Text>();
  auto* menu = menuObj->addComponent<game::KRV_MainMenu>();
  menu->totalTxt = balance;
  eng().goLive(*menuObj);
  frames(1);
  placement<game::RewardedVideoAdz>("Video")->VideoReward();
  ASSERT_NE(net().showing(), nullptr);
  net().complete();
  frames(2);
  EXPECT_EQ(eng().store().getInt("Coins"), 1200);
  EXPECT_EQ(balance->text, "$ 1200");
}

// The reward must not depend on the component that asked for it. Each handler is pressed through a
// member pointer, its object is destroyed while the ad is up, and only then is the ad completed.
// From 1000 coins, CoinReward has to reach 1500 and VideoReward 1200, while ShowRewarded leaves
// the coins alone and logs its line.
TEST_F(Placements, ARewardThatArrivesAfterItsButtonHasGoneIsStillGiven) {
  const struct Case {
    void (game::RewardedVideoAdz::*press)();
    int coins;               // the balance after the reward, from 1000
    const char* line;        // a reward line, or null
  } cases[] = {{&game::RewardedVideoAdz::ShowRewarded, 1000, "Give Your Reward Here"},
               {&game::RewardedVideoAdz::CoinReward, 1500, nullptr},
               {&game::RewardedVideoAdz::VideoReward, 1200, nullptr}};
  startManager();
  for (const Case& c : cases) {
    eng().store().setInt("Coins", 1000);
    // The cases share one engine and its log, so only the difference from this count belongs to
    // the current case.
    const int before = logged("Give Your Reward Here");
    auto* video = placement<game::RewardedVideoAdz>("Video");
    (video->*c.press)();
    ASSERT_NE(net().showing(), nullptr);
    eng().destroy(&video->gameObject());  // the scene moves on while the video plays
    frames(1);
    net().complete();
    frames(2);
    EXPECT_EQ(eng().store().getInt("Coins"), c.coins);
    // The table's line serves only as a yes or no here; the text being counted is the literal in
    // this call.
    EXPECT_EQ(logged("Give Your Reward Here") - before, c.line ? 1 : 0);
  }
}

// Placements must cope with a scene that has no manager: no network call, no coins and no crash
// when they are switched on, pressed or switched off. Even "Cashback" stays out of the log, unlike
// the case where a manager runs but has no video.
TEST_F(Placements, WithoutAManagerEveryHandlerDoesNothing) {
  eng().store().setInt("Coins", 50);
  auto* banner = placement<game::BannerAdz>("B");
  auto* inters = placement<game::Show_Admob_InterstitialAd>("I");
  auto* video = placement<game::RewardedVideoAdz>("V");
  video->ShowRewarded();
  video->CoinReward();
  video->VideoReward();
  banner->gameObject().setActive(false);
  inters->gameObject().setActive(false);
  frames(5);
  EXPECT_TRUE(net().calls().empty());
  EXPECT_EQ(logged("Cashback"), 0);
  EXPECT_EQ(eng().store().getInt("Coins"), 50);
}

namespace {

// One start of the first scene's controller on a store kept in `file`.
std::string firstScreen(const std::filesystem::path& file, void (game::AdsConsentFirstController::*press)()) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.store = engine::openSqliteStore(file);
  // The engine lives only for this call, so the next call opens the file again as a new start of
  // the game would. Only what was stored carries over.
  engine::Engine e(std::move(cfg));
  auto* root = e.createDetached("Consent");
  auto* splash = e.createDetached("Splash");
  auto* panel = e.createDetached("Panel");
  auto* c = root->addComponent<game::AdsConsentFirstController>();
  c->userSplash = splash;
  c->consentadPanel = panel;
  // The controller's two references are set before anything goes live, so they are in place when
  // it starts.
  for (auto* g : {root, splash, panel}) e.goLive(*g);
  e.step(1.0 / 60);
  // The screen is read before the button is pressed, so the result shows what earlier calls left
  // in the store, not the effect of this press.
  std::string shown = panel->activeSelf() ? "consent" : splash->activeSelf() ? "splash" : "nothing";
  if (press) (c->*press)();
  return shown;
}

}  // namespace

TEST(ConsentScreen, WithdrawingBringsThePanelBackAtTheNextStart) {
  auto dir = std::filesystem::temp_directory_path() / ("krv-consent-" + std::to_string(::getpid()));
  // A file left by an earlier process with the same id would already hold a choice and spoil the
  // first expectation.
  std::filesystem::remove_all(dir);
  auto file = dir / "progress.db";
  // Each line reports the effect of the press before it: nothing stored gives the panel, Ok gives
  // the splash, withdrawing gives the panel again, and the panel's other consent button gives the
  // splash.
  EXPECT_EQ(firstScreen(file, &game::AdsConsentFirstController::Okbutton), "consent");
  EXPECT_EQ(firstScreen(file, &game::AdsConsentFirstController::On_withdraw), "splash");
  EXPECT_EQ(firstScreen(file, &game::AdsConsentFirstController::On_consentokMainbutton), "consent");
  EXPECT_EQ(firstScreen(file, nullptr), "splash");
  std::filesystem::remove_all(dir);
}

TEST_F(Placements, SplashLoadsTheMainMenuEightSecondsAfterOk) {
  std::vector<int> loads;
  // This loader only records the build index and sets the scene identity, so no real menu scene is
  // needed.
  eng().setSceneLoader([&](engine::Engine& e, const engine::SceneRequest& r) {
    loads.push_back(r.buildIndex);
    e.setSceneIdentity("Menu", r.buildIndex);
  });
  auto* root = eng().createDetached("Consent");
  auto* c = root->addComponent<game::AdsConsentFirstController>();
  eng().goLive(*root);
  seconds(20);  // the panel waits for the player
  EXPECT_TRUE(loads.empty());
  c->Okbutton();
  // The delay counts from OK, not from the scene's start, which was 20 seconds earlier. 7.95
  // seconds is just short of eight and 8.05 just past it; by then index 1 must have been requested
  // exactly once.
  seconds(7.95);
  EXPECT_TRUE(loads.empty());
  seconds(0.1);
  EXPECT_EQ(loads, std::vector<int>{1});
}
