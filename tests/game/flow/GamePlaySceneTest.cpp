// The KRV_GamePlay scene as the game loads it: its levels can be won, and its HUD buttons
// reach the flow components.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/ui/Button.h"
#include "game/level/EnemySpawning.h"
#include "game/npc/AI.h"
#include "tests/game/flow/FlowFixture.h"

using game::Game_Time;

namespace {

class GamePlayScene : public krv::test::FlowFixture {
 protected:
  /// Loads the real scene for `mode` and `level`; later loads are only recorded.
  void load(int mode, int level) {
    choose(mode, level);
    eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
    eng().loadScene(krv::flow::kGamePlayScene);
    eng().loadPendingScene();
    frames(1);  // the scene starts
    recordLoads();
  }
  engine::GameObject* at(const std::string& path) {
    engine::GameObject* go = eng().findPath(path);
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  bool active(const std::string& path) {
    engine::GameObject* go = at(path);
    return go && go->activeInHierarchy();
  }
  void click(const std::string& path) {
    engine::GameObject* go = at(path);
    ASSERT_NE(go, nullptr);
    auto* b = go->getComponent<engine::ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    EXPECT_TRUE(b->click()) << path;
  }
  std::string text(const std::string& path) { return at(path)->getComponent<engine::ui::Text>()->text; }
  /// Brings in the level's waves and hits every enemy until the win panel shows.
  void winLevel(int mode, int level) {
    engine::GameObject* lvl = at("/Levels/Mode" + std::to_string(mode) + "/Level" + std::to_string(level));
    for (game::EnemySpawning* s : lvl->getComponentsInChildren<game::EnemySpawning>()) s->SpawnEnemies();
    for (kit::CharacterDamage* d : eng().findObjectsOfType<kit::CharacterDamage>())
      if (d->gameObject().tag() == "Enemy" && d->gameObject().activeInHierarchy()) d->Hit(1000);
    seconds(5.1);
  }
};

TEST_F(GamePlayScene, EveryLevelOfEveryModeIsSetUpAndCanBeWon) {
  for (int mode = 1; mode <= 4; ++mode)
    for (int level = 0; level < 10; ++level) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
      fresh();
      load(mode, level);
      const std::string lvl = "/Levels/Mode" + std::to_string(mode) + "/Level" + std::to_string(level);
      ASSERT_TRUE(active(lvl));
      EXPECT_TRUE(active("/Environments/Env" + std::to_string(mode)));
      EXPECT_EQ(at("/Player")->transform().position(), at(lvl + "/PlayerStart")->transform().position());
      EXPECT_EQ(at("/Girl")->transform().position(), at(lvl + "/GirlStart")->transform().position());
      EXPECT_EQ(active("/Player/fpsmain"), level == 1 || level == 3);
      const int target = game::levelmanager::killTarget(level);
      EXPECT_EQ(text("/HUD/KillText"), "KILL ENEMY " + std::to_string(target) + "/0");
      winLevel(mode, level);
      EXPECT_TRUE(active("/HUD/WinPanel"));
      EXPECT_EQ(eng().time().timeScale, 0);
      EXPECT_TRUE(store().hasKey(krv::flow::starKey(mode, level)));
      // Every log line of a good scene is a diagnostic the game means, never an error.
      for (const std::string& line : eng().log().lines()) EXPECT_EQ(line.rfind("error", 0), std::string::npos) << line;
    }
}

// The companion comes in beside the player, never in the first-person view (she would fill the
// screen right in front of the camera), whatever the level's facing: at the start on foot, at
// the change point where he gets out of the car.
TEST_F(GamePlayScene, TheCompanionStartsOutOfTheFirstPersonView) {
  for (int mode = 1; mode <= 4; ++mode)
    for (int level = 0; level < 10; ++level) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
      fresh();
      load(mode, level);
      const std::string lvl = "/Levels/Mode" + std::to_string(mode) + "/Level" + std::to_string(level);
      if (engine::GameObject* change = eng().findPath(lvl + "/CharChange"))
        at("/Player")->transform().setPosition(change->transform().position());
      auto* camera = at("/Player/fpsmain/FirstPersonCamera")->getComponent<engine::Camera>();
      ASSERT_NE(camera, nullptr);
      camera->aspect = 19.5f / 9.f;  // the widest window we lay out for
      const engine::Vec3 feet = at("/Girl")->transform().position();
      for (float height : {0.2f, 0.8f, 1.72f}) {
        const engine::Vec3 v = camera->worldToViewportPoint(feet + engine::Vec3(0, height, 0));
        const bool seen = v.z > camera->nearClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
        EXPECT_FALSE(seen) << "at " << height << " m she shows at " << v.x << ", " << v.y << ", " << v.z << " m";
      }
    }
}

TEST_F(GamePlayScene, PauseResumeAndExitButtons) {
  load(4, 2);
  ASSERT_EQ(text("/HUD/TimeText"), "0:35");
  click("/HUD/PauseButton");
  EXPECT_TRUE(active("/HUD/PausePanel"));
  EXPECT_EQ(eng().time().timeScale, 0);
  EXPECT_FALSE(Game_Time::shared(eng()).ispause);
  click("/HUD/PausePanel/ExitButton");
  EXPECT_TRUE(active("/HUD/ExitPanel"));
  click("/HUD/ExitPanel/NoButton");
  EXPECT_FALSE(active("/HUD/ExitPanel"));
  click("/HUD/PausePanel/ResumeButton");
  EXPECT_FALSE(active("/HUD/PausePanel"));
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_TRUE(Game_Time::shared(eng()).ispause);
  seconds(1.05);
  EXPECT_EQ(text("/HUD/TimeText"), "0:34");
  // The pause panel is closed: its buttons cannot be tapped.
  EXPECT_FALSE(at("/HUD/PausePanel/ExitButton")->getComponent<engine::ui::Button>()->click());
  EXPECT_FALSE(active("/HUD/ExitPanel"));
}

TEST_F(GamePlayScene, QuitFromTheExitPanel) {
  load(1, 4);
  click("/HUD/PauseButton");
  click("/HUD/PausePanel/ExitButton");
  click("/HUD/ExitPanel/YesButton");
  EXPECT_TRUE(eng().device().quitRequested());
}

TEST_F(GamePlayScene, WinPanelButtonsGoOnRestartOrGoHome) {
  struct Case {
    const char* button;
    const char* scene;
    double after;  // game seconds before the load
    int clevels;
  } cases[] = {{"NextButton", "KRV_GamePlay", 0, 0}, {"RestartButton", "KRV_GamePlay", 0, -1},
               {"HomeButton", "KRV_MainMenu", 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    fresh();
    load(2, 5);
    winLevel(2, 5);
    ASSERT_TRUE(active("/HUD/WinPanel"));
    click(std::string("/HUD/WinPanel/") + c.button);
    EXPECT_EQ(eng().time().timeScale, 1);
    if (c.after > 0) {
      EXPECT_TRUE(active("/HUD/LoadingPanel"));
      seconds(c.after - 0.1);
      EXPECT_TRUE(loads.empty());
    }
    seconds(0.15);
    EXPECT_EQ(loads, std::vector<std::string>{c.scene});
    EXPECT_EQ(store().getInt("currentlevel1"), std::string(c.button) == "NextButton" ? 6 : 5);
    EXPECT_EQ(store().getInt("Clevels"), c.clevels);
  }
}

TEST_F(GamePlayScene, FailPanelRestartsTheLevel) {
  load(3, 0);
  // The gunmen stood down: the driver sitting in sight of them would be shot before the limit.
  for (game::AI* ai : eng().findObjectsOfType<game::AI>()) ai->gameObject().setActive(false);
  seconds(90.1);
  ASSERT_TRUE(active("/HUD/FailPanel"));
  click("/HUD/FailPanel/RestartButton");
  EXPECT_FALSE(active("/HUD/FailPanel"));
  EXPECT_EQ(eng().time().timeScale, 1);
  frames(1);
  EXPECT_EQ(loads, std::vector<std::string>{"KRV_GamePlay"});
}

}  // namespace
