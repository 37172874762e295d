/*
 * Checks the main menu component on a small screen built in code: the coin balance, the countdown
 * that ends in a rewarded video, the coins paid for it, the exit panel, the links and the ways
 * out. buildMenu fills in the fields while the objects are detached, and goLive then starts the
 * component. Tests that play a video call startAds before that. Outcomes are read from the store,
 * the texts and panels, the simulated ad network and the list of recorded scene loads.
 */
#include <gtest/gtest.h>

#include "game/menus/KRV_MainMenu.h"
#include "tests/game/menus/MenuFixture.h"

using engine::ads::AdFormat;
using game::KRV_MainMenu;

namespace {

class MainMenuTest : public krv::test::MenuFixture {
 protected:
  /// The menu as its scene holds it; the countdown panel starts shown.
  KRV_MainMenu* buildMenu(float time = 5) {
    loading = obj("Loading", nullptr, false);
    bg = obj("BG");
    bgAnim = bg->addComponent<engine::ui::Animation>();
    // Off at first, so that the test of MainAnim can tell that the call switched it on.
    bgAnim->setEnabled(false);
    exitPanel = obj("ExitPanel", nullptr, false);
    balance = text("Balance", bg);
    timePanel = obj("TimePanel");
    countdown = text("Countdown", timePanel);
    // Added to the detached root, so the fields below are in place before the component starts.
    menu = root()->addComponent<KRV_MainMenu>();
    menu->loadingpannel = loading;
    menu->BG = bg;
    menu->exitpanel = exitPanel;
    menu->totalTxt = balance;
    menu->time = time;
    menu->timeText = countdown;
    menu->timePanel = timePanel;
    return menu;
  }

  engine::GameObject *loading = nullptr, *bg = nullptr, *exitPanel = nullptr, *timePanel = nullptr;
  engine::ui::Animation* bgAnim = nullptr;
  engine::ui::Text *balance = nullptr, *countdown = nullptr;
  KRV_MainMenu* menu = nullptr;
};

TEST_F(MainMenuTest, StartShowsTheBalanceAndRunsAtNormalSpeed) {
  store().setInt("Coins", 1234);
  eng().setTimeScale(0);  // the level left paused
  buildMenu();
  goLive();
  EXPECT_EQ(balance->text, "$ 1234");
  EXPECT_EQ(eng().time().timeScale, 1);
  // Code elsewhere can reach the menu through this shared reference, which must point at the live
  // component once it has started.
  EXPECT_EQ(KRV_MainMenu::shared(eng()).Instan.get(), menu);
}

struct CountdownCase {
  float start;
  std::vector<std::string> shown;  // timeText after each second
  int requestAt;                   // seconds after the countdown began
};

TEST_F(MainMenuTest, CountdownShowsEverySecondThenAsksForTheCoinVideo) {
  // Each second takes one off while the time is above zero; the second that finds it at zero or
  // below asks for the video instead. From 2.5 the text reads 1.5, 0.5 and -0.5, and the request
  // comes in the fourth second. From 0 or -3 no number is shown and the request comes in the
  // first.
  const CountdownCase cases[] = {
      {5, {"4", "3", "2", "1", "0"}, 6},
      {0, {}, 1},
      {-3, {}, 1},
      {2.5f, {"1.5", "0.5", "-0.5"}, 4},
  };
  for (const CountdownCase& c : cases) {
    SCOPED_TRACE("time starts at " + std::to_string(c.start));
    restart();
    startAds();
    buildMenu(c.start);
    goLive();
    menu->RewardedVideoTimerCoin();
    for (const std::string& expected : c.shown) {
      seconds(1);
      EXPECT_EQ(countdown->text, expected);
      EXPECT_EQ(net().showing(), nullptr);
    }
    // One second is 60 frames, so the video must be absent after 59 and on screen after one more.
    frames(59);
    EXPECT_EQ(net().showing(), nullptr) << "asked a frame early";
    frames(1);
    EXPECT_TRUE(showing(AdFormat::Rewarded));
    EXPECT_FALSE(timePanel->activeSelf());
    // The time goes back to 5 whatever the row started from, ready for another countdown.
    EXPECT_EQ(menu->time, 5);
  }
}

TEST_F(MainMenuTest, NoThanksStopsTheCountdownForGood) {
  startAds();
  buildMenu();
  goLive();
  menu->RewardedVideoTimerCoin();
  seconds(2);
  ASSERT_EQ(countdown->text, "3");
  menu->NoThanks();
  EXPECT_EQ(menu->time, 5);
  EXPECT_FALSE(timePanel->activeSelf());
  // Three seconds were left on the countdown, so ten are more than enough for a surviving one to
  // change the text or ask for a video.
  seconds(10);
  EXPECT_EQ(countdown->text, "3");
  EXPECT_EQ(net().showing(), nullptr);
  EXPECT_EQ(menu->time, 5);
  EXPECT_EQ(eng().time().timeScale, 1);
}

TEST_F(MainMenuTest, TwoCoinVideosAddTwoThousand) {
  store().setInt("Coins", 250);
  startAds();
  buildMenu();
  goLive();
  // Shown by hand so that the call below has something to hide.
  loading->setActive(true);
  menu->StartRewardedVideoCoin();
  EXPECT_FALSE(loading->activeSelf());
  watchRewardedVideo();
  EXPECT_EQ(balance->text, "$ 1250");
  // A second video is ready because watchRewardedVideo runs a further frame in which the next one
  // loads. The balance goes from 250 to 1250 to 2250.
  menu->StartRewardedVideoCoin();
  watchRewardedVideo();
  EXPECT_EQ(store().getInt("Coins"), 2250);
  EXPECT_EQ(balance->text, "$ 2250");
}

TEST_F(MainMenuTest, ClosingTheVideoEarlyPaysNothing) {
  store().setInt("Coins", 10);
  startAds();
  buildMenu();
  goLive();
  menu->StartRewardedVideoCoin();
  ASSERT_TRUE(showing(AdFormat::Rewarded));
  // Closing without completing the video earns no reward; the two frames give a wrongly sent one
  // time to arrive.
  net().close();
  frames(2);
  EXPECT_EQ(store().getInt("Coins"), 10);
  EXPECT_EQ(balance->text, "$ 10");
}

TEST_F(MainMenuTest, CoinVideoNeedsTheManagerAndANetwork) {
  // Each round takes away one condition only: first the manager is absent while the network is up,
  // then the manager is there but the device is offline.
  for (bool withManager : {false, true}) {
    SCOPED_TRACE(withManager ? "offline" : "no ads manager");
    restart();
    store().setInt("Coins", 40);
    if (withManager) startAds();
    buildMenu();
    goLive();
    eng().device().setReachability(withManager ? engine::Reachability::NotReachable : engine::Reachability::Carrier);
    loading->setActive(true);
    menu->StartRewardedVideoCoin();
    // Starting from zero makes the countdown run out in its first second, so both ways of asking
    // are tried in one round.
    menu->time = 0;
    menu->RewardedVideoTimerCoin();  // runs out after one second and asks again
    seconds(3);
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_EQ(net().showing(), nullptr);
    EXPECT_EQ(store().getInt("Coins"), 40);
  }
}

TEST_F(MainMenuTest, RewardEarnedAfterTheMenuIsGoneStillPaysTheCoins) {
  store().setInt("Coins", 5);
  startAds();
  buildMenu();
  goLive();
  menu->StartRewardedVideoCoin();
  menu->map();
  frames(1);  // the menu's scene is unloaded while the video plays
  ASSERT_EQ(loads, (std::vector<std::string>{"KRV_LevelSelection"}));
  watchRewardedVideo();
  EXPECT_EQ(store().getInt("Coins"), 1005);
}

struct Transition {
  const char* op;
  // Zero means the load is expected within four frames, and the loading panel is then not checked.
  double delay;  // seconds
  const char* scene;
};

TEST_F(MainMenuTest, EachWayOutLoadsItsSceneAfterItsDelay) {
  const Transition cases[] = {
      {"play", 3, "KRV_GunSelections"},
      {"map", 0, "KRV_LevelSelection"},
      {"Home", 0, "KRV_MainMenu"},
  };
  for (const Transition& t : cases) {
    SCOPED_TRACE(t.op);
    restart();
    buildMenu();
    goLive();
    press(*menu, t.op);
    if (t.delay > 0) {
      EXPECT_TRUE(loading->activeSelf());
      seconds(t.delay - 0.05);
      EXPECT_TRUE(loads.empty());
    }
    frames(4);
    EXPECT_EQ(loads, (std::vector<std::string>{t.scene}));
  }
}

TEST_F(MainMenuTest, PlayPressedTwiceLoadsTheGunShopOnce) {
  buildMenu();
  goLive();
  menu->play();
  frames(30);
  // Half a second after the first press. A second timer would end 3.5 seconds after the first
  // press, well inside the 5.5 seconds covered, and would add a second entry to loads.
  menu->play();
  seconds(5);
  EXPECT_EQ(loads, (std::vector<std::string>{"KRV_GunSelections"}));
}

TEST_F(MainMenuTest, ExitPanelSwapsWithTheMenuAndYesQuits) {
  buildMenu();
  goLive();
  menu->ExitCalling();
  EXPECT_FALSE(bg->activeSelf());
  EXPECT_TRUE(exitPanel->activeSelf());
  // Refusing comes first, so the check that no quit was requested covers both opening and closing
  // the panel.
  menu->Exit_No();
  EXPECT_TRUE(bg->activeSelf());
  EXPECT_FALSE(exitPanel->activeSelf());
  EXPECT_FALSE(eng().device().quitRequested());
  menu->Exit_Yes();
  EXPECT_TRUE(eng().device().quitRequested());
}

TEST_F(MainMenuTest, LinksOpenTheConfiguredAddresses) {
  struct Case {
    const char* op;
    const char* setting;
  };
  const Case cases[] = {{"MoreApp", "developerPage"}, {"Rateus", "storePage"}, {"PrivacyCall", "privacyPolicy"}};
  buildMenu();
  goLive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The expected address comes from the same settings the engine holds, so changing a link there
    // needs no change here.
    const engine::Json& links = eng().settings("links");
    ASSERT_TRUE(links.contains(c.setting));
    press(*menu, c.op);
    ASSERT_FALSE(eng().device().openedLinks().empty());
    // The engine is not restarted between rows and the opened links pile up, so the last entry is
    // the one this press added.
    EXPECT_EQ(eng().device().openedLinks().back(), links[c.setting].get<std::string>());
  }
}

TEST_F(MainMenuTest, MainAnimSwitchesOnTheMenuAnimation) {
  buildMenu();
  goLive();
  ASSERT_FALSE(bgAnim->enabled());
  menu->MainAnim();
  EXPECT_TRUE(bgAnim->isPlaying());
}

}  // namespace
