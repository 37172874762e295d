// The level's countdown (Game_Time) and the HUD's named buttons (GamePlay_Manager).
#include <gtest/gtest.h>

#include <climits>

#include "tests/game/flow/FlowFixture.h"

using game::Game_Time;
using game::GamePlay_Manager;

namespace {

class Countdown : public krv::test::FlowFixture {
 protected:
  // Filled by scene(), so clock() and the panel checks are valid only after that call.
  HudObjects o;
  /// Play times per level index; the chosen level's entry is the limit.
  void scene(std::vector<int> playTime, int mode = 2, int level = 0, int scenePT = 0) {
    // The mode and level are stored before the scene goes live, because the countdown picks its
    // limit from them as it starts.
    choose(mode, level);
    engine::GameObject* root = make("Scene");
    o = hudScene(root, std::move(playTime), scenePT);
    live(root);
    frames(1);  // the scene starts
  }
  std::string clock() const { return o.clock->text; }
};

TEST_F(Countdown, ShowsMinutesAndTwoDigitSeconds) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{90, "1:30"}, {125, "2:05"}, {59, "0:59"}, {0, "0:00"}, {600, "10:00"}, {-7, "0:00"}};
  // Minutes are not padded but seconds are, so 125 gives 2:05. Negative input is shown as 0:00
  // rather than with a minus sign.
  for (const Case& c : cases) {
    char out[16];
    Game_Time::format(c.seconds, out);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
}

TEST_F(Countdown, CountsDownOncePerGameSecondFromTheLevelsLimit) {
  // Level index 2 picks the third entry, 90 seconds, which reads 1:30.
  scene({60, 75, 90, 45}, 3, 2);
  EXPECT_EQ(clock(), "1:30");
  frames(59);
  EXPECT_EQ(clock(), "1:30");
  frames(2);  // the second ends in this frame's routines; the next frame's update shows it
  EXPECT_EQ(clock(), "1:29");
  eng().setTimeScale(0);  // the win or pause panels stop game time, and with it the countdown
  frames(300);
  EXPECT_EQ(clock(), "1:29");
  EXPECT_TRUE(eng().device().screenNeverSleeps());
}

TEST_F(Countdown, ExpiryShowsTheFailPanelAndStopsTheGame) {
  scene({3}, 1, 0);
  // The limit is 3 seconds, so the checks at 2.9 and about 3.1 enclose the moment of expiry.
  seconds(2.9);
  EXPECT_FALSE(o.fail->activeSelf());
  seconds(0.2);
  EXPECT_TRUE(o.fail->activeSelf());
  EXPECT_FALSE(o.minimap->activeSelf());
  EXPECT_FALSE(o.heart->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);
  EXPECT_TRUE(logHas("overNow"));
  // The flag runs against its name: ispause is true while the countdown is running and false once
  // it has ended.
  EXPECT_FALSE(Game_Time::shared(eng()).ispause);
  // Expiry is a failure and leaves isGameOver down. GameComplete acts only when that flag is up,
  // so running out of time does not by itself open the way to the next level.
  EXPECT_FALSE(GamePlay_Manager::shared(eng()).isGameOver);
  // The countdown is over: resuming the game does not take it below zero.
  eng().setTimeScale(1);
  seconds(3);
  EXPECT_EQ(clock(), "0:00");
  EXPECT_EQ(o.timer->PT, 0);
  EXPECT_EQ(o.timer->TL, 0.f);
}

// A limit that is already used up must fail at once, and -5 must be brought up to 0 rather than
// left in TL as a negative time.
TEST_F(Countdown, ALimitOfZeroOrLessExpiresOnTheFirstFrame) {
  for (int limit : {0, -5}) {
    SCOPED_TRACE(limit);
    fresh();
    scene({limit}, 4, 0);
    frames(1);
    EXPECT_TRUE(o.fail->activeSelf());
    EXPECT_EQ(clock(), "0:00");
    EXPECT_EQ(o.timer->TL, 0.f);
  }
}

// Pausing stops two things, the time scale and the countdown itself. With the time scale put back
// to 1 by other means, three seconds pass and the clock still reads 1:40. After each of the three
// buttons it runs again, and 100 - 2 gives 1:38.
TEST_F(Countdown, PauseHoldsTheCountdownEvenWhileGameTimeRunsUntilAResumingButton) {
  for (const char* resume : {"RESUME", "NEXT", "RESTARTWIN"}) {
    SCOPED_TRACE(resume);
    fresh();
    scene({100}, 2, 0);
    o.hud->OnButtunClick("PAUSE");
    EXPECT_TRUE(o.pausePanal->activeSelf());
    EXPECT_EQ(eng().time().timeScale, 0);
    eng().setTimeScale(1);  // another control resumes game time
    seconds(3);
    EXPECT_EQ(clock(), "1:40");
    o.hud->OnButtunClick(resume);
    EXPECT_EQ(eng().time().timeScale, 1);
    // The extra 0.05 seconds leave room for the frame in which the second ends and the one that
    // shows it.
    seconds(2.05);
    EXPECT_EQ(clock(), "1:38");
  }
}

TEST_F(Countdown, ResumeHidesThePausePanal) {
  scene({100});
  o.hud->OnButtunClick("PAUSE");
  o.hud->OnButtunClick("RESUME");
  EXPECT_FALSE(o.pausePanal->activeSelf());
}

TEST_F(Countdown, ExitPanelButtonsSwapPanelsAndYesQuits) {
  scene({100});
  // EXIT has to hide the win panel, and NO has to bring it back, so the panel must be open first.
  // Only YES asks the device to quit.
  o.win->setActive(true);
  o.hud->OnButtunClick("EXIT");
  EXPECT_TRUE(o.exit->activeSelf());
  EXPECT_FALSE(o.win->activeSelf());
  o.hud->OnButtunClick("NO");
  EXPECT_FALSE(o.exit->activeSelf());
  EXPECT_TRUE(o.win->activeSelf());
  EXPECT_FALSE(eng().device().quitRequested());
  o.hud->OnButtunClick("YES");
  EXPECT_TRUE(eng().device().quitRequested());
}

TEST_F(Countdown, RestartFailHidesTheFailPanelAndRestoresTime) {
  scene({1});
  seconds(1.1);
  ASSERT_TRUE(o.fail->activeSelf());
  o.hud->OnButtunClick("RESTARTFAIL");
  EXPECT_FALSE(o.fail->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 1);
}

// Each press takes one from Clevels with no floor at zero: 1 becomes 0, then -1, then -2. At
// INT_MIN one more subtraction would overflow a signed int, which is undefined in C++, so the
// value has to stay as it is.
TEST_F(Countdown, RestartWinKeepsLoweringClevelsBelowZeroAndStopsAtTheSmallestValue) {
  scene({100});
  store().setInt("Clevels", 1);
  const int want[] = {0, -1, -2};
  for (int w : want) {
    o.hud->OnButtunClick("RESTARTWIN");
    EXPECT_EQ(store().getInt("Clevels"), w);
  }
  store().setInt("Clevels", INT_MIN);
  o.hud->OnButtunClick("RESTARTWIN");
  EXPECT_EQ(store().getInt("Clevels"), INT_MIN);
}

TEST_F(Countdown, UnknownOrEmptyButtonNamesDoNothing) {
  scene({100});
  // Names match exactly, including case and spaces, so "pause" and "Pause " are as unknown as an
  // empty name. An unknown name must leave panels, time scale, countdown and quit request
  // untouched.
  for (const char* name : {"", "pause", "Pause ", "QUIT"}) {
    o.hud->OnButtunClick(name);
    EXPECT_FALSE(o.pausePanal->activeSelf()) << name;
    EXPECT_EQ(eng().time().timeScale, 1) << name;
    EXPECT_TRUE(Game_Time::shared(eng()).ispause) << name;
    EXPECT_FALSE(eng().device().quitRequested()) << name;
  }
}

// Without a mode the level of mode 1 is played, so it runs against that level's limit and fails
// with the panel like any other: no dead end that waits forever on an empty level.
TEST_F(Countdown, WithoutAModeModeOnesLevelIsTimedAndFailsWithThePanel) {
  store().setInt("currentlevel", 1);
  // The three candidates differ so the clock tells which was used: 0:02 is entry 1, the stored
  // currentlevel, and neither entry 0 with 30 nor the scene's own 99.
  scene({30, 2}, 0, 0, 99);
  EXPECT_EQ(clock(), "0:02");
  seconds(2.1);
  EXPECT_EQ(clock(), "0:00");
  EXPECT_TRUE(o.fail->activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);
  EXPECT_FALSE(Game_Time::shared(eng()).ispause);
  // Playing mode 1's level as a fallback must not write that mode into the store.
  EXPECT_EQ(store().getInt(krv::flow::kMode), 0);
}

TEST_F(Countdown, StoredLevelPastTheEndUsesTheLastLevelsLimitAndAShortListKeepsTheSceneValue) {
  std::vector<int> limits{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // Stored level 10 is one past the ten entries, whose last index is 9, so the limit is 19
  // seconds.
  scene(limits, 1, 10);
  EXPECT_EQ(clock(), "0:19");
  fresh();
  // Here the level exists but the list is too short for it. Index 5 of two entries falls back to
  // the scene's 42 and logs an error, instead of taking the last entry.
  scene({10, 11}, 1, 5, 42);
  EXPECT_EQ(clock(), "0:42");
  EXPECT_TRUE(logHas("error: Game_Time: play_time has no entry 5 (it holds 2); the countdown starts from 42"));
}

TEST_F(Countdown, EveryLevelStartRunsTheCountdownAgain) {
  // A false ispause would keep the countdown standing, so the start of a level has to raise it
  // again.
  Game_Time::shared(eng()).ispause = false;  // left over from the previous level
  scene({100});
  EXPECT_TRUE(Game_Time::shared(eng()).ispause);
  seconds(1.02);
  EXPECT_EQ(clock(), "1:39");
}

// Clevels moves only when it is not above levels. 2 of 5 becomes 3; 4 of 4 raises both to 5; 9 of
// 9 raises levels to 10 but sends Clevels back to 0 with the finish panel, as 10 of 12 does. With
// 6 above 3 the counters stay, no panel opens and isGameOver remains set.
TEST_F(Countdown, GameCompleteAdvancesTheLinearCountersOnlyWhileTheGameIsOver) {
  struct Case {
    int C, N;
    int wantC, wantN;
    bool win, finish, lowered;
  } cases[] = {
      {2, 5, 3, 5, true, false, true},    {10, 12, 0, 12, false, true, true}, {4, 4, 5, 5, true, false, true},
      {9, 9, 0, 10, false, true, true},   {6, 3, 6, 3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("C " + std::to_string(c.C) + " N " + std::to_string(c.N));
    fresh();
    scene({100}, 0, 0, 100);
    store().setInt("Clevels", c.C);
    store().setInt("levels", c.N);
    o.hud->GameComplete();  // the game is not over: nothing
    EXPECT_EQ(store().getInt("Clevels"), c.C);
    EXPECT_TRUE(Game_Time::shared(eng()).ispause);
    GamePlay_Manager::shared(eng()).isGameOver = true;
    o.hud->GameComplete();
    EXPECT_EQ(store().getInt("Clevels"), c.wantC);
    EXPECT_EQ(store().getInt("levels"), c.wantN);
    EXPECT_EQ(o.win->activeSelf(), c.win);
    EXPECT_EQ(o.finish->activeSelf(), c.finish);
    EXPECT_EQ(GamePlay_Manager::shared(eng()).isGameOver, !c.lowered);
    // The countdown stops in every case once the game is over, even in the one that changes no
    // counter.
    EXPECT_FALSE(Game_Time::shared(eng()).ispause);
  }
}

}  // namespace
