// Winning a level: the kill target, the win panel, the stars, the next level; pause and home.
#include <gtest/gtest.h>

#include "engine/ads/AdNetwork.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Template.h"
#include "kit/damage/DeadBody.h"
#include "kit/minimap/MiniMapMarker.h"
#include "tests/game/flow/FlowFixture.h"

using game::GameManager;
using game::levelmanager;

namespace {

// Fixture for the end of a level. A test calls scene() once per level, then kills enemies or calls
// the GameManager in `o` directly and reads panels, store keys and loads. Tests that loop over
// cases call fresh() before each new scene().
class Outcome : public krv::test::FlowFixture {
 protected:
  // Filled by scene(); its pointers belong to the scene under `root` and are of no use once that
  // is destroyed.
  OutcomeObjects o;
  // In order of creation, so kill(i) hits "Enemy<i>". Rebuilt by each scene() call, because the
  // old pointers belong to the level before.
  std::vector<kit::CharacterDamage*> enemies;
  engine::GameObject* root = nullptr;

  /// The outcome panels and `count` enemies of 100 hit points, target `target`, mode and level chosen.
  void scene(int target, int count, int mode = 2, int level = 3) {
    // Mode and level are stored before live() starts the components, so whatever reads them at
    // start sees the chosen level.
    choose(mode, level);
    root = make("Scene");
    o = outcomeScene(root);
    enemies.clear();
    for (int i = 0; i < count; ++i) enemies.push_back(enemy("Enemy" + std::to_string(i), root));
    live(root);
    // What the level set-up does at start (its own tests cover it).
    levelmanager::shared(eng()).Totalkill = target;
    // Two levels can run in one engine, as in the head-shot test below; kills left from the first
    // must not count towards the second's target.
    levelmanager::shared(eng()).Enemykill = 0;
    frames(1);
  }
  // 100 is an enemy's full hit points, so a single hit kills. `i` must be below the count given to
  // scene().
  void kill(int i) { enemies[static_cast<size_t>(i)]->Hit(100); }
  bool inTheLoadList(const std::string& name) const {
    return std::find(loads.begin(), loads.end(), name) != loads.end();
  }
};

// The third kill of target 3 hides the map and heart in the same call; the panel follows by a
// delay in game time. The test then checks that extra kills, before or after the panel, do not
// start a second win.
TEST_F(Outcome, ReachingTheTargetHidesMapAndHealthAtOnceAndShowsTheWinPanelFiveGameSecondsLater) {
  scene(3, 5);
  kill(0);
  kill(1);
  EXPECT_TRUE(o.minimap->activeSelf());
  kill(2);
  EXPECT_FALSE(o.minimap->activeSelf());
  EXPECT_FALSE(o.heart->activeSelf());
  EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 3);
  frames(60 * 2);
  kill(3);  // more kills than the target before the panel: still one win
  eng().setTimeScale(0);  // a game-time wait: a pause holds it
  frames(120);
  eng().setTimeScale(1);
  // 120 + 178 = 298 of the 300 frames that make five seconds at 60 Hz; the 120 frames at time
  // scale 0 add nothing. The panel must still be hidden here and shown two frames on.
  frames(60 * 3 - 2);
  EXPECT_FALSE(o.success->activeSelf());
  EXPECT_TRUE(o.button->activeSelf());
  frames(2);
  EXPECT_TRUE(o.success->activeSelf());
  EXPECT_FALSE(o.button->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);

  // A second run of the win sequence would stop the game again and rewrite the star key.
  store().setInt("star13", 9);
  // The win stopped game time. It has to run again, or a second win sequence would hang in its
  // wait and the checks below would prove nothing.
  eng().setTimeScale(1);
  kill(4);
  seconds(8);
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_EQ(store().getInt("star13"), 9);
}

// The time shown includes the five seconds between the last kill and the panel: a kill at 2.4 s
// reads 7.4, rounded to 07, and one at 118.6 s reads 123.6, rounded to 124.
TEST_F(Outcome, WinPanelShowsTheBodiesAndTheTimeSinceTheSceneLoaded) {
  struct Case {
    double killAt;  // seconds of game time after the scene loaded
    int bodies;
    const char *kills, *time;
  } cases[] = {{2.4, 7, " : 7", " : 07 Sec"}, {118.6, 12, " : 12", " : 124 Sec"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    fresh();
    scene(1, 1);
    // The body line comes from totalkills and not from the kill count: one enemy dies here, yet
    // the panel must read 7 or 12.
    o.gm->totalkills = c.bodies;
    // scene() has already run one frame, so 2.4 s is 144 - 1 = 143 more frames.
    frames(static_cast<int>(std::lround(c.killAt * 60)) - 1);
    kill(0);
    frames(300);
    EXPECT_EQ(o.killText->text, c.kills);
    EXPECT_EQ(o.timeText->text, c.time);
  }
}

// Rounding comes before padding: 9.6 becomes 10, not 09. Seconds are not split into minutes, so
// 123.6 stays 124 Sec.
TEST_F(Outcome, TimeLineRoundsToWholeSecondsWithAtLeastTwoDigits) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{7.4f, " : 07 Sec"}, {123.6f, " : 124 Sec"}, {0.f, " : 00 Sec"}, {9.6f, " : 10 Sec"}, {59.2f, " : 59 Sec"}};
  for (const Case& c : cases) EXPECT_EQ(GameManager::timeLine(c.seconds), c.text) << c.seconds;
}

// The rating is the number of head shots, capped at 3. It replaces the stored one even when it is
// worse: with no head shots a stored 3 drops to 0. Modes 1 to 3 show their stars at once; mode 4
// has its own test below.
TEST_F(Outcome, StarsFollowTheHeadShotsAndTheLatestWinOverwritesTheKey) {
  struct Case {
    int headShots, key;
    bool stars[3];
  } cases[] = {
      {0, 0, {false, false, false}}, {1, 1, {true, false, false}}, {2, 2, {true, true, false}},
      {3, 3, {true, true, true}},    {7, 3, {true, true, true}},
  };
  for (int mode = 1; mode <= 3; ++mode)
    for (const Case& c : cases) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", head-shots " + std::to_string(c.headShots));
      fresh();
      const std::string key = krv::flow::starKey(mode, 6);
      store().setInt(key, c.key == 3 ? 1 : 3);  // an earlier rating, different from this one
      scene(1, 0, mode, 6);
      GameManager::shared(eng()).totalHeadShot = c.headShots;
      // Called directly, so neither a kill nor the five-second wait is needed; the panel is up
      // when the call returns.
      o.gm->NowSuccess();
      EXPECT_TRUE(o.success->activeSelf());
      EXPECT_EQ(store().getInt(key), c.key);
      for (int s = 0; s < 3; ++s) EXPECT_EQ(o.star(s), c.stars[s]) << "star " << s;
    }
}

// Only the display is staggered: the key already holds 3 while a single star is lit. The last two
// stars are still off after 0.7 s and on after 0.8 s. A wait in game time would never end here.
TEST_F(Outcome, InMafiaModeTheLastTwoStarsFollowAfterThreeQuartersOfARealSecond) {
  scene(1, 1, 4, 2);
  GameManager::shared(eng()).totalHeadShot = 3;
  kill(0);
  seconds(5);
  ASSERT_TRUE(o.success->activeSelf());
  ASSERT_EQ(eng().time().timeScale, 0);  // game time stands still; the wait is in real time
  EXPECT_EQ(store().getInt("star32"), 3);
  EXPECT_TRUE(o.star(0));
  EXPECT_FALSE(o.star(1));
  seconds(0.7);
  EXPECT_FALSE(o.star(1));
  EXPECT_FALSE(o.star(2));
  seconds(0.1);
  EXPECT_TRUE(o.star(1));
  EXPECT_TRUE(o.star(2));
}

// With mode 0 the level comes from "currentlevel", here 4, and the key is "star4".
TEST_F(Outcome, StarsOutsideTheFourModesAreThoseOfModeOnesLevel) {
  store().setInt("currentlevel", 4);
  scene(1, 0, 0, 0);
  GameManager::shared(eng()).totalHeadShot = 2;
  o.gm->NowSuccess();
  EXPECT_TRUE(o.success->activeSelf());
  EXPECT_TRUE(o.star(0));
  EXPECT_TRUE(o.star(1));
  EXPECT_EQ(store().getInt("star4"), 2);
  // Keys that a wrong prefix, a wrong level or a missing number would build; none may be written.
  for (const char* key : {"star0", "star04", "star14", "star"}) EXPECT_FALSE(store().hasKey(key)) << key;
}

// Stored level 10 is played as level 9, the last one, so the win goes to "star1" + "9". Appending
// the stored number unclamped would write "star110".
TEST_F(Outcome, StarKeyOfAStoredLevelPastTheEndIsTheKeyOfTheLevelPlayed) {
  store().setInt("star19", 1);
  scene(1, 0, 2, 10);
  GameManager::shared(eng()).totalHeadShot = 2;
  o.gm->NowSuccess();
  EXPECT_EQ(store().getInt("star19"), 2);
  EXPECT_FALSE(store().hasKey("star110"));
}

// Next stores the level after the one played, at most 10, and raises the unlocked level to it but
// never lowers it: level 3 with 7 unlocked gives 4 and 7. When the new level is 10 there is
// nothing left to play, so level selection loads instead of gameplay.
TEST_F(Outcome, NextUnlocksAndLoadsTheFollowingLevel) {
  struct Case {
    int mode, current, unlocked;
    int wantCurrent, wantUnlocked;
    const char* scene;
  } cases[] = {
      {2, 3, 2, 4, 4, "KRV_GamePlay"},        {2, 3, 7, 4, 7, "KRV_GamePlay"},
      {1, 0, 0, 1, 1, "KRV_GamePlay"},        {3, 8, 8, 9, 9, "KRV_GamePlay"},
      {4, 9, 9, 10, 10, "KRV_LevelSelection"}, {1, 9, 3, 10, 10, "KRV_LevelSelection"},
      // A stored level past the end played level 9: the keys stay at 10.
      {3, 10, 10, 10, 10, "KRV_LevelSelection"}, {4, 14, 12, 10, 12, "KRV_LevelSelection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.current));
    fresh();
    const krv::flow::ModeKeys* k = krv::flow::modeKeys(c.mode);
    store().setInt(k->highestUnlocked, c.unlocked);
    scene(1, 0, c.mode, c.current);
    o.gm->Next();
    frames(1);
    EXPECT_EQ(store().getInt(k->currentLevel), c.wantCurrent);
    EXPECT_EQ(store().getInt(k->highestUnlocked), c.wantUnlocked);
    EXPECT_EQ(loads, std::vector<std::string>{c.scene});
  }
}

// Mode 0 uses mode 1's keys: level 4 becomes 5 and "CLevel" rises from 2 to 5. The stored mode
// itself stays 0, and mode 2's keys are not created.
TEST_F(Outcome, NextOutsideTheFourModesGoesOnInModeOne) {
  store().setInt("currentlevel", 4);
  store().setInt("CLevel", 2);
  scene(1, 0, 0, 0);
  o.gm->Next();
  frames(1);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
  EXPECT_EQ(store().getInt("currentlevel"), 5);
  EXPECT_EQ(store().getInt("CLevel"), 5);
  EXPECT_EQ(store().getInt(krv::flow::kMode), 0);
  for (const char* key : {"currentlevel1", "CLevel2"}) EXPECT_FALSE(store().hasKey(key));
}

// Unlike Next, this one looks at "currentlevel" even with mode 2 chosen, whose own key is
// "currentlevel1". The test is for exactly 20, so 21 loads gameplay just as 19 does.
TEST_F(Outcome, LowerCaseNextLeavesForLevelSelectionOnlyAtTwenty) {
  for (int current : {20, 19, 0, 21}) {
    SCOPED_TRACE(current);
    fresh();
    store().setInt("currentlevel", current);
    scene(1, 0, 2, 0);
    o.gm->next();
    frames(1);
    EXPECT_EQ(loads, std::vector<std::string>{current == 20 ? "KRV_LevelSelection" : "KRV_GamePlay"});
  }
}

TEST_F(Outcome, PanelButtonsLoadTheirScenes) {
  struct Case {
    const char* op;
    const char* scene;
  } cases[] = {{"Restart", "KRV_GamePlay"}, {"Leave", "KRV_MainMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    fresh();
    scene(1, 0);
    ASSERT_TRUE(eng().callOperation(*o.gm, c.op));  // by name, as a panel button calls it
    frames(1);
    EXPECT_EQ(loads, std::vector<std::string>{c.scene});
  }
}

// Home must set the time scale back to 1, since its five-second wait is in game time and would
// never end from a pause. Nothing has loaded after 298 frames; the menu has after 300.
TEST_F(Outcome, HomeShowsLoadingAndLeavesFiveGameSecondsLaterEvenFromAPause) {
  scene(1, 0);
  o.gm->Pause();
  ASSERT_EQ(eng().time().timeScale, 0);
  o.gm->Home();
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_TRUE(o.loading->activeSelf());
  frames(60 * 5 - 2);
  EXPECT_TRUE(loads.empty());
  frames(2);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_MainMenu"});
}

TEST_F(Outcome, PauseResumeAndFailedDriveTheirPanelsAndTheTimeScale) {
  scene(1, 0);
  o.gm->Pause();
  EXPECT_TRUE(o.pause->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);
  o.gm->Resume();
  EXPECT_FALSE(o.pause->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 1);
  o.gm->Failed();
  EXPECT_TRUE(o.fail->activeSelf());
}

TEST_F(Outcome, PauseFunctionPausesAndAsksForAnInterstitialOnlyWhenOnline) {
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    fresh();
    // No latency, so that the interstitial is ready within the two frames below.
    eng().service<engine::ads::AdNetwork>().setLatency(0);
    eng().createObject("Ads")->addComponent<game::AdsManagerApplovin>();
    frames(2);  // the manager starts and its first interstitial loads
    scene(1, 0);
    ASSERT_NE(o.gm->mediation.get(), nullptr);
    // Switched on by hand, so that finding it off later shows PauseFunction hid it.
    o.loading->setActive(true);
    eng().device().setReachability(online ? engine::Reachability::LocalNetwork : engine::Reachability::NotReachable);
    o.gm->PauseFunction();
    EXPECT_FALSE(o.loading->activeSelf());
    EXPECT_TRUE(o.pause->activeSelf());
    EXPECT_EQ(eng().time().timeScale, 0);
    const auto& calls = eng().service<engine::ads::AdNetwork>().calls();
    // The network logs its calls by name; the show call must be there online and absent offline,
    // while the pause happens in both cases.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "showInterstitial") != calls.end(), online);
  }
}

TEST_F(Outcome, PauseFunctionWithoutAnAdsManagerStillPauses) {
  scene(1, 0);
  ASSERT_EQ(o.gm->mediation.get(), nullptr);
  o.gm->PauseFunction();
  EXPECT_TRUE(o.pause->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);
}

// Round 0 wins by three head shots and stores 3. Round 1 wins by plain hits in the same engine and
// must store 0, which fails if the head-shot count carries over.
TEST_F(Outcome, HeadShotsStartAtZeroInEveryLevelOfARun) {
  engine::GameObject* player = make("Player");
  player->setTag("Player");
  live(player);
  const int expected[] = {3, 0};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("level " + std::to_string(round));
    scene(3, 3, 2, round);
    if (round == 0)
      for (kit::CharacterDamage* e : enemies) part(e, "Head")->PlayerShot(100);
    else
      for (int i = 0; i < 3; ++i) kill(i);
    seconds(5.1);
    ASSERT_TRUE(o.success->activeSelf());
    EXPECT_EQ(store().getInt(krv::flow::starKey(2, round)), expected[round]);
    eng().destroy(root);  // the level's scene goes; the next one is a new scene in the same run
    // The win panel left the time scale at 0; without this the next level's five-second wait would
    // never end.
    eng().setTimeScale(1);
    frames(1);
  }
}

// Each death puts a copy of the template where the enemy stood and adds one to totalkills. Target
// 5 with two enemies keeps the win sequence out of the way.
TEST_F(Outcome, BodiesReplaceTheDeadAndCountOnTheWinPanel) {
  scene(5, 2);
  auto body = eng().service<engine::Assets>().load<engine::Template>("scenes/gameplay/EnemyBody.json");
  enemies[0]->deadReplacement = body;
  enemies[0]->transform().setPosition({4, 0, 7});
  enemies[1]->deadReplacement = body;
  kill(0);
  EXPECT_EQ(o.gm->totalkills, 1);
  engine::GameObject* placed = eng().find("EnemyBody");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform().position(), engine::Vec3(4, 0, 7));
  // The template carries a map marker; a body in play has none.
  ASSERT_NE(body->root()->getComponent<kit::MiniMapMarker>(), nullptr);
  // The copy's marker is off at once but removed only by the next frame, hence the two checks. The
  // template keeps its own, so later bodies start from an unchanged original.
  EXPECT_FALSE(placed->getComponent<kit::MiniMapMarker>()->enabled());
  kill(1);
  EXPECT_EQ(o.gm->totalkills, 2);
  frames(1);
  EXPECT_EQ(eng().find("Enemy0"), nullptr);
  EXPECT_EQ(eng().find("Enemy1"), nullptr);
  EXPECT_EQ(placed->getComponent<kit::MiniMapMarker>(), nullptr);
}

}  // namespace
