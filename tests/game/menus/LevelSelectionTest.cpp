/*
 * Drives a KR_LevelSelection built in code and checks which level buttons it opens, highlights and
 * gives stars from the values in the store, and how it answers presses, rewarded videos and
 * passing time. Tests of the unlock state write their store keys first, then call buildScreen and
 * goLive, because the screen is set up from those keys as it starts. The helper methods then read
 * the outcome from the objects kept in buttons and locks, not from the component. Rows of a table
 * call restart, which replaces the engine, so pointers from the row before are dead until
 * buildScreen fills them again.
 */
#include <gtest/gtest.h>

#include "game/menus/KR_LevelSelection.h"
#include "tests/game/menus/MenuFixture.h"

using engine::GameObject;
using game::KR_LevelSelection;

namespace {

class LevelSelectionTest : public krv::test::MenuFixture {
 protected:
  /// Four level panels of `count` locked buttons each, as the scene gives them.
  KR_LevelSelection* buildScreen(int count = 10) {
    // The root is still detached, so the component does not start here and its fields can be
    // filled in below before goLive.
    screen = root()->addComponent<KR_LevelSelection>();
    // Position m in these two arrays stands for mode m + 1, matching buttons[m] and locks[m].
    std::vector<engine::Ref<GameObject>>* buttonLists[] = {&screen->levels, &screen->level2, &screen->level3,
                                                           &screen->level4};
    std::vector<engine::Ref<GameObject>>* lockLists[] = {&screen->locks, &screen->lock2, &screen->lock3,
                                                         &screen->lock4};
    for (int m = 0; m < 4; ++m) {
      GameObject* panel = obj("Levels" + std::to_string(m + 1));
      // A test may build the screen again after restart. Without clearing, indices from 0 up would
      // still reach objects of the destroyed engine.
      buttons[m].clear();
      locks[m].clear();
      for (int i = 0; i < count; ++i) {
        GameObject* b = obj("Level" + std::to_string(i), panel);
        // Starting locked and unhighlighted means that an interactable button or a running
        // highlight seen later was switched on by the screen itself.
        b->addComponent<engine::ui::Button>()->interactable = false;
        b->addComponent<engine::ui::Animation>()->setEnabled(false);
        // The label has to be made before the stars: starsShown finds the star holder by position,
        // as child 1.
        obj("Label", b);
        GameObject* stars = obj("Stars", b);
        for (int s = 0; s < 3; ++s) obj("Star" + std::to_string(s + 1), stars, false);
        GameObject* lock = obj("Lock" + std::to_string(i), panel);
        buttons[m].push_back(b);
        locks[m].push_back(lock);
        buttonLists[m]->push_back(b);
        lockLists[m]->push_back(lock);
      }
    }
    // The control starts hidden, under a parent of its own and away from the origin, so moving it
    // to a lock, centring it and showing it are three changes a test can tell apart.
    GameObject* video = obj("VideoBtn", obj("Levels1Controls"), false);
    videoRect = video->addComponent<engine::ui::RectTransform>();
    videoRect->anchoredPosition = {40.f, -25.f};
    screen->videoBtn = videoRect;
    loading = obj("Loading", nullptr, false);
    // Starts shown, unlike the loading panel, so that a test can see the screen hide it.
    waitingForAd = obj("LoadingForAds");
    timePanel = obj("TimePanel");
    msgBox = obj("MsgBox", nullptr, false);
    description = text("Description", msgBox);
    screen->loadingpannel = loading;
    screen->loadingforads = waitingForAd;
    screen->timePanel = timePanel;
    screen->MsgBox = msgBox;
    screen->Description = description;
    return screen;
  }

  // Both halves must hold, so a button that became interactable under a lock still showing counts
  // as locked. Modes count from 1 and levels from 0: unlocked(3, 4) reads buttons[2][4].
  bool unlocked(int mode, int level) {
    GameObject* b = buttons[mode - 1][static_cast<size_t>(level)];
    return b->getComponent<engine::ui::Button>()->interactable && !locks[mode - 1][static_cast<size_t>(level)]->activeSelf();
  }
  bool highlighted(int mode, int level) {
    return buttons[mode - 1][static_cast<size_t>(level)]->getComponent<engine::ui::Animation>()->enabled();
  }
  // Counts active stars without regard to which ones they are; the star test checks their order
  // separately.
  int starsShown(int mode, int level) {
    GameObject* holder = buttons[mode - 1][static_cast<size_t>(level)]->childObject(1);
    int n = 0;
    for (size_t s = 0; s < 3; ++s) n += holder->childObject(s)->activeSelf() ? 1 : 0;
    return n;
  }
  /// Unlocked levels of `mode`, as indices.
  std::vector<int> unlockedLevels(int mode) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(buttons[mode - 1].size()); ++i)
      if (unlocked(mode, i)) out.push_back(i);
    return out;
  }
  std::vector<int> highlightedLevels(int mode) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(buttons[mode - 1].size()); ++i)
      if (highlighted(mode, i)) out.push_back(i);
    return out;
  }

  KR_LevelSelection* screen = nullptr;
  // Plain pointers into the current engine, indexed by mode - 1 and then by level.
  std::vector<GameObject*> buttons[4], locks[4];
  engine::ui::RectTransform* videoRect = nullptr;
  GameObject *loading = nullptr, *waitingForAd = nullptr, *timePanel = nullptr, *msgBox = nullptr;
  engine::ui::Text* description = nullptr;
};

TEST_F(LevelSelectionTest, FreshPlayerGetsLevelZeroOfTheChosenModeOnly) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // A fresh store per mode keeps the mode chosen in the previous round from leaking into this
    // one.
    restart();
    store().setInt("mode", mode);
    buildScreen();
    goLive();
    for (int m = 1; m <= 4; ++m) {
      // With mode 2 chosen, list 2 must give {0} and lists 1, 3 and 4 must give nothing.
      EXPECT_EQ(unlockedLevels(m), m == mode ? std::vector<int>{0} : std::vector<int>{}) << "mode list " << m;
      EXPECT_EQ(highlightedLevels(m), m == mode ? std::vector<int>{0} : std::vector<int>{}) << "mode list " << m;
      for (int i = 0; i < 10; ++i) EXPECT_EQ(starsShown(m, i), 0);
    }
    // Only mode 1 offers the video control. With level 0 the highest open level, it moves onto the
    // lock of level 1 and its offset goes from (40, -25) to zero; in the other modes it stays
    // hidden where it was.
    if (mode == 1) {
      EXPECT_EQ(videoRect->transform().parent(), &locks[0][1]->transform());
      EXPECT_EQ(videoRect->anchoredPosition, engine::Vec2(0.f, 0.f));
      EXPECT_TRUE(videoRect->gameObject().activeInHierarchy());
    } else {
      EXPECT_EQ(videoRect->transform().parent()->gameObject().name(), "Levels1Controls");
      EXPECT_FALSE(videoRect->gameObject().activeSelf());
    }
  }
}

// The mode key is never written here, so not even level 0 may open.
TEST_F(LevelSelectionTest, NoModeChosenUnlocksNothing) {
  buildScreen();
  goLive();
  for (int m = 1; m <= 4; ++m) EXPECT_TRUE(unlockedLevels(m).empty());
}

TEST_F(LevelSelectionTest, StarsShowOnlyUpToTheUnlockedLevel) {
  struct Case {
    const char* unlockKey;
    int unlockValue;
    const char* starKey;
    int starValue;
    int mode, level, shown;
  };
  // Star keys number the levels through all modes, ten to a mode: star24 is 2 * 10 + 4, so mode 3,
  // level 4, and star10 is mode 2, level 0. Stars show only when the unlock value reaches that
  // level, hence the first two rows differ only in 4 against 3.
  const Case cases[] = {
      {"CLevel3", 4, "star24", 2, 3, 4, 2},
      {"CLevel3", 3, "star24", 2, 3, 4, 0},  // level 4 not reached
      {"CLevel", 9, "star9", 3, 1, 9, 3},
      {"CLevel2", 0, "star10", 1, 2, 0, 1},
      {"CLevel4", 10, "star39", 3, 4, 9, 3},  // the walk stops at 9
      {"CLevel", 5, "star5", 4, 1, 5, 0},     // not a star count
      {"CLevel", 5, "star5", -1, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.starKey) + " = " + std::to_string(c.starValue) + ", " + c.unlockKey + " = " +
                 std::to_string(c.unlockValue));
    restart();
    store().setInt("mode", 1);  // stars are drawn for every mode, whichever is chosen
    store().setInt(c.unlockKey, c.unlockValue);
    store().setInt(c.starKey, c.starValue);
    buildScreen();
    goLive();
    EXPECT_EQ(starsShown(c.mode, c.level), c.shown);
    // A count of 2 could also come from the second and third star, so this checks that they fill
    // from the first.
    if (c.shown > 0) {
      GameObject* holder = buttons[c.mode - 1][static_cast<size_t>(c.level)]->childObject(1);
      for (int s = 0; s < 3; ++s) EXPECT_EQ(holder->childObject(static_cast<size_t>(s))->activeSelf(), s < c.shown);
    }
  }
}

TEST_F(LevelSelectionTest, SquadVideoOnLevelSevenUnlocksEightAndGoesNoFurther) {
  startAds();
  store().setInt("mode", 1);
  store().setInt("CLevel", 7);
  buildScreen();
  goLive();
  // The stored value is the highest open index, not a count: 7 opens eight levels, 0 to 7, and
  // puts the video control on lock 8.
  EXPECT_EQ(unlockedLevels(1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(highlightedLevels(1), std::vector<int>{7});
  ASSERT_EQ(videoRect->transform().parent(), &locks[0][8]->transform());
  EXPECT_TRUE(videoRect->gameObject().activeInHierarchy());

  screen->LOadRewardedLevelsSquad();
  EXPECT_FALSE(waitingForAd->activeSelf());
  watchRewardedVideo();
  EXPECT_EQ(store().getInt("CLevel"), 8);
  EXPECT_EQ(unlockedLevels(1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(highlightedLevels(1), std::vector<int>{8});  // only the highest animates in mode 1
  // The control went away with lock 8 and found no new place: level 9 is not sold by video.
  EXPECT_EQ(videoRect->transform().parent(), &locks[0][8]->transform());
  EXPECT_FALSE(videoRect->gameObject().activeInHierarchy());
}

TEST_F(LevelSelectionTest, VideoUnlockInOtherModesKeepsTheOldHighlight) {
  struct Case {
    int mode;
    const char* op;
    const char* key;
  };
  const Case cases[] = {{2, "LoadRewardedLevelsRobbery", "CLevel2"},
                        {3, "LoadRewardedLevelsInvestigation", "CLevel3"},
                        {4, "LoadRewardedLevelsMafia", "CLevel4"}};
  // Each of these modes has its own unlock key and video operation. Going from 3 to 4 adds a
  // highlight on level 4 while level 3 keeps its own, unlike in mode 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    restart();
    startAds();
    store().setInt("mode", c.mode);
    store().setInt(c.key, 3);
    buildScreen();
    goLive();
    press(*screen, c.op);
    watchRewardedVideo();
    EXPECT_EQ(store().getInt(c.key), 4);
    EXPECT_EQ(unlockedLevels(c.mode), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(highlightedLevels(c.mode), (std::vector<int>{3, 4}));
  }
}

TEST_F(LevelSelectionTest, UnlockKeyPastTheLastLevelStopsAtTheLastEntry) {
  struct Case {
    int mode;
    const char* key;
    int value;
    int listSize;
  };
  // The value may exceed the last index: 14 with ten buttons opens 0 to 9, and 6 with four buttons
  // opens 0 to 3. The highlight falls on the last button in the list. In the mode 1 row there is
  // no further lock to hold the video control, so it stays hidden.
  const Case cases[] = {{1, "CLevel", 10, 10}, {2, "CLevel2", 14, 10}, {3, "CLevel3", 6, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value) + " with " + std::to_string(c.listSize) +
                 " buttons");
    restart();
    store().setInt("mode", c.mode);
    store().setInt(c.key, c.value);
    buildScreen(c.listSize);
    goLive();
    std::vector<int> all;
    for (int i = 0; i < c.listSize; ++i) all.push_back(i);
    EXPECT_EQ(unlockedLevels(c.mode), all);
    EXPECT_EQ(highlightedLevels(c.mode), std::vector<int>{c.listSize - 1});
    EXPECT_FALSE(videoRect->gameObject().activeSelf());
  }
}

TEST_F(LevelSelectionTest, LevelButtonRecordsTheLevelAndPlaysSevenSecondsLater) {
  struct Case {
    const char* op;
    const char* key;
  };
  const Case cases[] = {{"selectlevel", "currentlevel"},
                        {"selectlevel1", "currentlevel1"},
                        {"selectlevel2", "currentlevel2"},
                        {"selectlevel3", "currentlevel3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    restart();
    buildScreen();
    goLive();
    press(*screen, c.op, 3);
    EXPECT_EQ(store().getInt(c.key), 3);
    EXPECT_TRUE(loading->activeSelf());
    // Stops three frames short of the seven seconds at 60 frames a second; the four frames below
    // then cross the mark.
    seconds(7 - 0.05);
    EXPECT_TRUE(loads.empty());
    frames(4);
    EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
  }
}

TEST_F(LevelSelectionTest, LevelIndexOutsideTheModeIsRefused) {
  buildScreen();
  goLive();
  // A known value already in the key shows that a refused index leaves it untouched.
  store().setInt("currentlevel1", 2);
  // With ten buttons the valid indices are 0 to 9, so 10 is the first one past the end.
  for (int bad : {-1, 10, 42}) {
    screen->selectlevel1(bad);
    EXPECT_EQ(store().getInt("currentlevel1"), 2) << bad;
  }
  // Longer than the seven second delay, so a load started by a refused press would have been
  // recorded by now.
  seconds(8);
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(loading->activeSelf());
}

TEST_F(LevelSelectionTest, LevelVideoOfflineUnlocksNothing) {
  startAds();
  store().setInt("mode", 2);
  buildScreen();
  goLive();
  // The connection drops only after startAds has seen a rewarded video ready, so a missing advert
  // cannot be the reason nothing plays.
  eng().device().setReachability(engine::Reachability::NotReachable);
  screen->LoadRewardedLevelsRobbery();
  frames(2);
  EXPECT_FALSE(waitingForAd->activeSelf());
  EXPECT_EQ(net().showing(), nullptr);
  EXPECT_EQ(store().getInt("CLevel2"), 0);
  EXPECT_EQ(unlockedLevels(2), std::vector<int>{0});
}

TEST_F(LevelSelectionTest, CreationRunsAtNormalSpeedAndKeepsTheScreenAwake) {
  eng().setTimeScale(0);
  buildScreen();
  goLive();
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_TRUE(eng().device().screenNeverSleeps());
}

TEST_F(LevelSelectionTest, HomeWaitsSevenSecondsMapReloadsAtOnce) {
  buildScreen();
  goLive();
  screen->Home();
  EXPECT_TRUE(loading->activeSelf());
  seconds(7 - 0.05);
  EXPECT_TRUE(loads.empty());
  frames(4);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GunSelections"});

  // Besides a new engine, this empties loads, so the second half sees only what Map requests.
  restart();
  buildScreen();
  goLive();
  screen->Map();
  frames(1);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_LevelSelection"});
}

TEST_F(LevelSelectionTest, MessageBoxShowsItsTextForOneAndAHalfSeconds) {
  buildScreen();
  goLive();
  screen->ShowMsgBox("Finish level 3 first");
  EXPECT_EQ(description->text, "Finish level 3 first");
  EXPECT_TRUE(msgBox->activeSelf());
  // The two waits bracket the limit: 1.4 seconds is just before it and 1.55 just after.
  seconds(1.4);
  EXPECT_TRUE(msgBox->activeSelf());
  seconds(0.15);
  EXPECT_FALSE(msgBox->activeSelf());
}

TEST_F(LevelSelectionTest, ModeSetenvWritesTheModeAndNoThanksHidesTheTimePanel) {
  buildScreen();
  goLive();
  screen->modeSetenv(3);
  EXPECT_EQ(store().getInt("mode"), 3);
  screen->NoThanks();
  EXPECT_FALSE(timePanel->activeSelf());
}

}  // namespace
