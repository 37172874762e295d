// Mode dressing, level set-up and the kill-progress text of levelmanager.
#include <gtest/gtest.h>

#include "tests/game/flow/FlowFixture.h"

using game::levelmanager;

namespace {

class LevelSetup : public krv::test::FlowFixture {};

TEST_F(LevelSetup, ModeDressesOutfitLiveryAndEnvironment) {
  // The expected names are written out because they follow no simple order: mode 2 takes livery2
  // and mode 3 takes livery1.
  struct Case {
    int mode;
    const char* outfit[3];
    const char* livery;
    int env;  // 1..4
  } cases[] = {
      {1, {"outfit9", "outfit10", "outfit11"}, "livery0", 1},
      {2, {"outfit0", "outfit1", "outfit2"}, "livery2", 2},
      {3, {"outfit3", "outfit4", "outfit5"}, "livery1", 3},
      {4, {"outfit6", "outfit7", "outfit8"}, "livery3", 4},
      // Any other stored mode plays mode 1.
      {0, {"outfit9", "outfit10", "outfit11"}, "livery0", 1},
      {5, {"outfit9", "outfit10", "outfit11"}, "livery0", 1},
      {-1, {"outfit9", "outfit10", "outfit11"}, "livery0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    fresh();
    // For modes 0, 5 and -1 this stores the mode alone, since they have no level key.
    choose(c.mode, 2);
    engine::GameObject* root = make("Scene");
    LevelObjects o = levelScene(root);
    // No frame is run before the checks, so the dressing has to be finished while the scene goes
    // live.
    live(root);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nameOf(o.lm->Player_Police_Mat[i]->mainTexture), c.outfit[i]) << i;
    EXPECT_EQ(nameOf(o.lm->Player_Vehicle_Mat->mainTexture), c.livery);
    // All four are checked, so a second environment left on would fail as well.
    for (int e = 1; e <= 4; ++e) EXPECT_EQ(o.env[e - 1]->activeSelf(), e == c.env) << "env" << e;
    // The name sign is dressed in every mode, with one of its textures.
    const std::string sign = nameOf(o.lm->Bank_Name_Mat->mainTexture);
    // The sign may be any of the three, so the test accepts each instead of relying on one pick.
    EXPECT_TRUE(sign == "sign0" || sign == "sign1" || sign == "sign2") << sign;
  }
}

TEST_F(LevelSetup, LevelChoosesObjectsStartPointsTargetAndStart) {
  // Each level from 0 to 9 appears once while the modes take turns. The target depends on the
  // level alone and does not rise at each step: levels 2 and 3 both ask for 4 kills, levels 4 and
  // 5 for 5. Only levels 1 and 3 start on foot.
  struct Case {
    int mode, level, target;
    bool onFoot;
  } cases[] = {
      {1, 0, 2, false}, {2, 1, 3, true},  {3, 2, 4, false}, {4, 3, 4, true},  {1, 4, 5, false},
      {2, 5, 5, false}, {3, 6, 6, false}, {4, 7, 7, false}, {1, 8, 8, false}, {2, 9, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    fresh();
    choose(c.mode, c.level);
    // A level left over from an earlier level of this run must not leak into this one.
    levelmanager::shared(eng()).Enemykill = 3;
    engine::GameObject* root = make("Scene");
    LevelObjects o = levelScene(root);
    live(root);
    frames(1);
    const int m = c.mode - 1;
    // Looks at all 40 level objects, so the right level under the wrong mode is caught too.
    for (int mm = 0; mm < 4; ++mm)
      for (int l = 0; l < 10; ++l)
        EXPECT_EQ(o.levels[mm][l]->activeSelf(), mm == m && l == c.level) << "level object " << mm + 1 << "/" << l;
    EXPECT_EQ(o.player->transform().position(), o.playerPoints[m][c.level]->transform().position());
    // Angles are compared with a tolerance because turning a rotation back into degrees can round;
    // positions are expected to match exactly.
    EXPECT_NEAR(o.player->transform().eulerAngles().y, o.playerPoints[m][c.level]->transform().eulerAngles().y, 1e-3);
    EXPECT_EQ(o.girl->transform().position(), o.girlPoints[m][c.level]->transform().position());
    EXPECT_NEAR(o.girl->transform().eulerAngles().y, o.girlPoints[m][c.level]->transform().eulerAngles().y, 1e-3);
    EXPECT_EQ(levelmanager::shared(eng()).Totalkill, c.target);
    EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 0);
    // The shared state must point at this scene's component, not at one from an earlier scene.
    EXPECT_EQ(levelmanager::shared(eng()).ins.get(), o.lm);
    EXPECT_EQ(o.fpsmain->activeSelf(), c.onFoot);
    EXPECT_EQ(o.fpsbody->activeSelf(), c.onFoot);
    EXPECT_EQ(o.car->activeSelf(), !c.onFoot);
    EXPECT_EQ(o.canvas->activeSelf(), !c.onFoot);
    EXPECT_EQ(o.cam->activeSelf(), !c.onFoot);
    // The target comes first and the kills so far second, so a new level 0 reads "KILL ENEMY 2/0".
    EXPECT_EQ(o.killText->text, "KILL ENEMY " + std::to_string(c.target) + "/0");
    EXPECT_TRUE(o.help->activeSelf());
  }
}

TEST_F(LevelSetup, PlayButtonAppearsOneGameSecondIntoTheFirstLevelOnly) {
  // Level 4 goes through the same waits as level 0, so only the level number can explain a missing
  // button.
  for (int level : {0, 4}) {
    SCOPED_TRACE("level " + std::to_string(level));
    fresh();
    choose(3, level);
    engine::GameObject* root = make("Scene");
    LevelObjects o = levelScene(root);
    live(root);
    frames(1);  // the scene starts
    // Ends just short of one game second after the start; the two frames after the pause carry it
    // over.
    frames(58);
    EXPECT_FALSE(o.playbutton->activeSelf());
    eng().setTimeScale(0);  // a game second, not a real one
    // Long enough to pass the one-second mark if the wait ran on real time.
    frames(30);
    EXPECT_FALSE(o.playbutton->activeSelf());
    eng().setTimeScale(1);
    frames(2);
    EXPECT_EQ(o.playbutton->activeSelf(), level == 0);
  }
}

TEST_F(LevelSetup, StartShowsCoinsHintAndKillProgress) {
  // Mode 2, level 3: the target for that level is 4, as the text below shows.
  choose(2, 3);
  store().setInt(krv::flow::kCoins, 1240);
  engine::GameObject* root = make("Scene");
  LevelObjects o = levelScene(root);
  live(root);
  frames(1);
  EXPECT_EQ(o.cash->text, "$ 1240");
  ASSERT_NE(o.hint->sprite, nullptr);
  // Either hint is right, because the test does not fix which one is picked.
  EXPECT_TRUE(o.hint->sprite == o.lm->Helping_Sprite[0] || o.hint->sprite == o.lm->Helping_Sprite[1]);
  EXPECT_EQ(o.killText->text, "KILL ENEMY 4/0");
  // Written straight into the shared state, with no call to levelmanager: the text has to pick up
  // the new count by itself on the next frame.
  levelmanager::shared(eng()).Enemykill = 1;
  frames(1);
  EXPECT_EQ(o.killText->text, "KILL ENEMY 4/1");
}

TEST_F(LevelSetup, StoredLevelOutsideTheListPlaysTheNearestLevelAndWritesNothing) {
  // Levels above the list play 9 and levels below it play 0. The last row is the smallest int,
  // written as a subtraction because 2147483648 does not fit an int; it shows that clamping must
  // not overflow.
  struct Case {
    int stored, played;
  } cases[] = {{10, 9}, {57, 9}, {-1, 0}, {-2147483647 - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    fresh();
    choose(4, c.stored);
    engine::GameObject* root = make("Scene");
    LevelObjects o = levelScene(root);
    live(root);
    frames(1);
    for (int l = 0; l < 10; ++l) EXPECT_EQ(o.levels[3][l]->activeSelf(), l == c.played) << l;
    EXPECT_EQ(o.player->transform().position(), o.playerPoints[3][c.played]->transform().position());
    EXPECT_EQ(levelmanager::shared(eng()).Totalkill, levelmanager::killTarget(c.played));
    // Mode 4 keeps its level under "currentlevel3". The clamped level is used for play only, and
    // the stored number stays as it was.
    EXPECT_EQ(store().getInt("currentlevel3"), c.stored);
  }
}

// A first run can reach the gameplay scene without choosing a mode (the vehicle shop's select).
TEST_F(LevelSetup, ModeOutsideOneToFourPlaysModeOneAndWritesNoMode) {
  for (int stored : {0, 5, -2}) {
    SCOPED_TRACE("stored mode " + std::to_string(stored));
    fresh();
    // For 0 the key is left out, since a missing key also reads as 0. That row stands for a first
    // run, and the other two for a stored value out of range.
    if (stored != 0) store().setInt(krv::flow::kMode, stored);
    // The key of mode 1, written directly because choose() stores no level for these modes.
    // Playing level 3 shows that the fallback also takes its level from mode 1.
    store().setInt("currentlevel", 3);
    store().setInt(krv::flow::kCoins, 20);
    levelmanager::shared(eng()).Totalkill = 6;  // from an earlier level of this run
    engine::GameObject* root = make("Scene");
    LevelObjects o = levelScene(root);
    live(root);
    frames(1);
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(o.env[m]->activeSelf(), m == 0) << m;
      // The fallback must reach the levels as well as the environment: only level 3 of mode 1 may
      // be on.
      for (int l = 0; l < 10; ++l) EXPECT_EQ(o.levels[m][l]->activeSelf(), m == 0 && l == 3) << m << " " << l;
    }
    EXPECT_EQ(nameOf(o.lm->Player_Police_Mat[0]->mainTexture), "outfit9");
    EXPECT_EQ(o.player->transform().position(), o.playerPoints[0][3]->transform().position());
    EXPECT_EQ(o.girl->transform().position(), o.girlPoints[0][3]->transform().position());
    EXPECT_TRUE(o.fpsmain->activeSelf()) << "level 3 starts on foot";
    EXPECT_EQ(o.killText->text, "KILL ENEMY 4/0");
    EXPECT_EQ(o.cash->text, "$ 20");
    EXPECT_TRUE(o.help->activeSelf());
    // Reading the value alone could not tell a missing key from a stored 0, so the presence of the
    // key is checked too.
    EXPECT_EQ(store().hasKey(krv::flow::kMode), stored != 0);
    EXPECT_EQ(store().getInt(krv::flow::kMode), stored);
    EXPECT_TRUE(logHas("levelmanager: stored mode " + std::to_string(stored) + " is outside 1..4; playing mode 1"));
  }
}

TEST_F(LevelSetup, ShortOrEmptyListsAreLoggedAndSkipped) {
  choose(1, 5);
  engine::GameObject* root = make("Scene");
  LevelObjects o = levelScene(root);
  // The lists are cut after levelScene() has filled them and before live(), so set-up meets them
  // already short.
  o.lm->Levels.resize(3);
  o.lm->playerpositions.clear();
  // The entry exists but holds nothing, which is logged in other words than an index past the end.
  o.lm->girlpositions[5] = nullptr;
  // Keeps outfit0 to outfit9, so the first of mode 1's three outfits is still found and the next
  // one, 10, is missing.
  o.lm->Player_Police_Tex.resize(10);  // mode 1 wants 9, 10, 11
  // Only material 0 remains to be dressed; the log names entry 1 as the first one missing.
  o.lm->Player_Police_Mat.resize(1);
  o.lm->Helping_Sprite.clear();
  o.lm->Bank_Name_Tex.clear();
  live(root);
  frames(1);
  EXPECT_TRUE(logHas("error: levelmanager: Levels has no entry 5 (it holds 3)"));
  EXPECT_TRUE(logHas("error: levelmanager: playerpositions has no entry 5 (it holds 0)"));
  EXPECT_TRUE(logHas("error: levelmanager: girlpositions entry 5 is empty"));
  EXPECT_TRUE(logHas("error: levelmanager: Player_Police_Tex has no entry 10 (it holds 10)"));
  EXPECT_TRUE(logHas("error: levelmanager: Player_Police_Mat has no entry 1 (it holds 1)"));
  // With an empty list the entry reported is 0, though no index was chosen from it.
  EXPECT_TRUE(logHas("error: levelmanager: Helping_Sprite has no entry 0 (it holds 0)"));
  EXPECT_TRUE(logHas("error: levelmanager: Bank_Name_Tex has no entry 0 (it holds 0)"));
  // What could be set up still was.
  EXPECT_EQ(nameOf(o.lm->Player_Police_Mat[0]->mainTexture), "outfit9");
  EXPECT_EQ(nameOf(o.lm->Player_Vehicle_Mat->mainTexture), "livery0");
  // The target for level 5 is set even though that level's object is missing from the list.
  EXPECT_EQ(levelmanager::shared(eng()).Totalkill, 5);
}

}  // namespace
