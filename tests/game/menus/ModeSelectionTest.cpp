/*
 * Drives the mode selection component on scene objects built by hand, with the fixture's clock,
 * store and ad network around it. A test builds the panel, goes live, calls a button operation and
 * then lets time run past the seven-second pause before checking panels, overlays, ads and stored
 * values. Order matters: stored keys and the time scale are set before goLive, because the
 * component acts on them when it starts. Tests that loop over a table call restart first, so one
 * case leaves nothing behind for the next.
 */
#include <gtest/gtest.h>

#include "game/menus/vornENV.h"
#include "tests/game/menus/MenuFixture.h"

using engine::ads::AdFormat;
using game::vornENV;

namespace {

class ModeSelectionTest : public krv::test::MenuFixture {
 protected:
  // The component sits on the same object it hides when a mode button is pressed, so its pending
  // seven-second work has to survive that object being inactive.
  vornENV* buildPanel(int levelPanels = 4) {
    alert = obj("Alert");
    playBtn = obj("Play", nullptr, false);
    modes = obj("Modes");
    loading = obj("Loading", nullptr, false);
    for (int i = 0; i < 3; ++i) overlays[i] = obj("Lock" + std::to_string(i + 1), modes);
    panel = modes->addComponent<vornENV>();
    panel->showalert = alert;
    panel->playBtn = playBtn;
    panel->modeselect = modes;
    panel->loadingpnl = loading;
    // Looping tests build a panel per case; without the clear, panels[mode - 1] would still point
    // at objects of an earlier case.
    panels.clear();
    for (int i = 0; i < levelPanels; ++i) {
      panels.push_back(obj("Levels" + std::to_string(i + 1), nullptr, false));
      panel->levelpannel.push_back(panels.back());
    }
    panel->mode1unlockvideo = overlays[0];
    panel->mode2unlockvideo = overlays[1];
    panel->mode3unlockvideo = overlays[2];
    return panel;
  }

  engine::GameObject *alert = nullptr, *playBtn = nullptr, *modes = nullptr, *loading = nullptr;
  engine::GameObject* overlays[3] = {};
  std::vector<engine::GameObject*> panels;
  vornENV* panel = nullptr;
};

struct ModeButton {
  const char* op;
  int mode;
};
const ModeButton kModeButtons[] = {{"Envbtn1", 1}, {"Envbtn2", 2}, {"Envbtn3", 3}, {"Envbtn4", 4}};

TEST_F(ModeSelectionTest, ModeButtonRecordsTheModeAndOpensItsPanelSevenSecondsLater) {
  for (const ModeButton& b : kModeButtons) {
    SCOPED_TRACE("mode " + std::to_string(b.mode));
    restart();
    startAds();
    buildPanel();
    goLive();
    press(*panel, b.op);
    EXPECT_EQ(store().getInt("mode"), b.mode);
    EXPECT_FALSE(modes->activeSelf());
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(playBtn->activeSelf());
    // Mode 1 shows its levels behind the loading panel at once; the others wait.
    EXPECT_EQ(panels[static_cast<size_t>(b.mode - 1)]->activeSelf(), b.mode == 1);
    // Stops 0.05 s short of the pause, and the four frames below carry the clock over it, which
    // pins the delay from both sides without depending on the exact frame.
    seconds(7 - 0.05);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_EQ(net().showing(), nullptr);
    frames(4);
    EXPECT_TRUE(panels[static_cast<size_t>(b.mode - 1)]->activeSelf());
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_TRUE(showing(AdFormat::Interstitial));
    for (int other = 0; other < 4; ++other) {
      if (other != b.mode - 1) {
        EXPECT_FALSE(panels[static_cast<size_t>(other)]->activeSelf()) << "panel " << other;
      }
    }
  }
}

TEST_F(ModeSelectionTest, TwoModesWithinTheLoadingPauseOpenBothPanels) {
  buildPanel();
  goLive();
  panel->Envbtn2();
  seconds(3);
  panel->Envbtn3();
  // The presses fall at 0 s and 3 s, so their panels are due at 7 s and 10 s; the clock now
  // reaches 11 s. The second press does not cancel the first, but it does overwrite the stored
  // mode.
  seconds(8);
  EXPECT_TRUE(panels[1]->activeSelf());
  EXPECT_TRUE(panels[2]->activeSelf());
  EXPECT_EQ(store().getInt("mode"), 3);
}

TEST_F(ModeSelectionTest, OfflineTheLevelPanelStillOpensWithoutAnAd) {
  startAds();
  buildPanel();
  goLive();
  // The connection goes only after the ads have started, so the missing interstitial is due to the
  // device being offline and not to ads that were never set up.
  eng().device().setReachability(engine::Reachability::NotReachable);
  panel->Envbtn4();
  seconds(7.1);
  EXPECT_TRUE(panels[3]->activeSelf());
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(net().showing(), nullptr);
}

TEST_F(ModeSelectionTest, OverlaysOfUnlockedModesAreHiddenAtStart) {
  struct Case {
    const char* key;
    int value;
    bool hidden[3];
  };
  const Case cases[] = {
      {"Mode1Button", 1, {true, false, false}},
      {"Mode2Button", 1, {false, true, false}},
      {"Mode3Button", 1, {false, false, true}},
      {"Mode1Button", 2, {false, false, false}},  // only 1 unlocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
    restart();
    store().setInt(c.key, c.value);
    buildPanel();
    goLive();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(overlays[i]->activeSelf(), !c.hidden[i]) << "overlay " << i + 1;
    // The log line belongs to the first overlay alone: it is expected with Mode1Button at 1, and
    // absent for the value 2 and for the other two keys.
    EXPECT_EQ(logHas("my mode"), c.hidden[0]);
  }
}

struct Unlock {
  const char* op;
  const char* key;
  int overlay;
};
// The overlay number is a zero-based index into overlays, so mode 2 goes with index 1.
const Unlock kUnlocks[] = {{"ModeUnlockWatchVideo", "Mode1Button", 0},
                           {"Mode2UnlockWatchVideo", "Mode2Button", 1},
                           {"Mode3UnlockWatchVideo", "Mode3Button", 2}};

TEST_F(ModeSelectionTest, WatchedVideoUnlocksItsModeForGood) {
  for (const Unlock& u : kUnlocks) {
    SCOPED_TRACE(u.key);
    restart();
    startAds();
    buildPanel();
    goLive();
    press(*panel, u.op);
    EXPECT_TRUE(loading->activeSelf());
    seconds(7 - 0.05);
    EXPECT_EQ(net().showing(), nullptr);
    frames(4);
    EXPECT_FALSE(loading->activeSelf());
    watchRewardedVideo();
    EXPECT_EQ(store().getInt(u.key), 1);
    // The overlay disappears in the running scene, without going live again, and the other two
    // stay.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(overlays[i]->activeSelf(), i != u.overlay) << "overlay " << i + 1;
  }
}

TEST_F(ModeSelectionTest, UnlockOfflineHidesTheLoadingPanelAndUnlocksNothing) {
  startAds();
  buildPanel();
  goLive();
  eng().device().setReachability(engine::Reachability::NotReachable);
  panel->Mode2UnlockWatchVideo();
  seconds(7.1);
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(net().showing(), nullptr);
  EXPECT_EQ(store().getInt("Mode2Button"), 0);
  EXPECT_TRUE(overlays[1]->activeSelf());
}

TEST_F(ModeSelectionTest, StartsTheSceneAtNormalSpeedAfterAPausedLevel) {
  eng().setTimeScale(0);
  buildPanel();
  goLive();
  EXPECT_EQ(eng().time().timeScale, 1);
  panel->Envbtn3();
  seconds(7.1);
  EXPECT_TRUE(panels[2]->activeSelf());
  EXPECT_FALSE(loading->activeSelf());
}

TEST_F(ModeSelectionTest, ShortPanelListIsLoggedNotFollowed) {
  buildPanel(2);
  goLive();
  // Mode 4 needs list index 3, but only indexes 0 and 1 exist. The mode is still recorded and the
  // loading panel still closes, so the player is not left waiting behind it.
  panel->Envbtn4();
  seconds(7.1);
  EXPECT_EQ(store().getInt("mode"), 4);
  EXPECT_FALSE(panels[0]->activeSelf());
  EXPECT_FALSE(panels[1]->activeSelf());
  EXPECT_TRUE(logHas("error: vornENV: levelpannel has no entry 3 (it holds 2)"));
  EXPECT_FALSE(loading->activeSelf());
}

}  // namespace
