// The player in the real gameplay scene: the gun in hand from the shop's keys, a head-shot
// kill through the game's counters, and death restarting the level after the fade.
#include <gtest/gtest.h>

#include <set>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Scenes.h"
#include "game/flow/GameManager.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"
#include "game/player/OwnedGuns.h"
#include "kit/player/Player.h"
#include "kit/view/MouseLook.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/WeaponSet.h"
#include "tests/support/EngineFixture.h"

namespace {

using krv::flow::gunKey;

// A test that calls fresh() gets a new engine with its own store; pointers and references into the
// old engine are dead from then on.
class PlayerInScene : public krv::test::EngineFixture {
 protected:
  void fresh() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
  }
  /// Mode 2, level 3 (on foot), as the menus leave the store.
  void load() {
    // Mode and level have to be stored before the scene is loaded, since they decide what the
    // scene sets up.
    eng().store().setInt(krv::flow::kMode, 2);
    eng().store().setInt("currentlevel1", 3);
    // The loader stays installed in the engine, so a scene loaded again later, as after a death,
    // goes the same way.
    eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
    eng().loadScene(krv::flow::kGamePlayScene);
    // The call above leaves its request pending; this one carries it out at once, so the frames
    // that follow already run in the new scene.
    eng().loadPendingScene();
    frames(3);
  }
  template <class T>
  T* find() {
    return eng().findObjectOfType<T>();
  }
};

// Two numberings meet in this table: Gun holds the catalogue index plus 2, while ownership keys
// count from 1. For Gun 5 the chosen index is 3, and its ownership key is gunKey(4). Values such
// as 0, 99 and -5 give indices outside the ten guns and fall back to the first one owned.
TEST_F(PlayerInScene, TheGunInHandIsTheChosenOwnedOneElseTheFirstOwnedElseTheStarterPistol) {
  struct Case {
    const char* what;
    int gunKeyValue;  // "Gun": catalogue index + 2
    std::vector<int> owned;   // catalogue indices whose key holds 1
    std::vector<int> held2;   // catalogue indices whose key holds 2 (not owned)
    int inHand;
    std::set<int> selectable;
  } cases[] = {
      {"a fresh store", 0, {}, {}, 0, {0}},
      {"the shop's first gun", 2, {0}, {}, 0, {0}},
      {"a bought gun chosen", 5, {0, 3, 6}, {}, 3, {0, 3, 6}},
      {"chosen but not owned", 8, {0, 3}, {}, 0, {0, 3}},
      {"an ownership key of 2 is not owned", 5, {4}, {3}, 4, {4}},
      {"Gun 0", 0, {2, 7}, {}, 2, {2, 7}},
      {"Gun 99", 99, {7}, {}, 7, {7}},
      {"Gun -5", -5, {1, 9}, {}, 1, {1, 9}},
      {"nothing owned gives the starter pistol", 6, {}, {4}, 0, {0}},
  };
  for (const Case& c : cases) {
    // Each row needs an empty store, or guns owned in the row before would still count.
    fresh();
    eng().store().setInt(krv::flow::kGun, c.gunKeyValue);
    for (int k : c.owned) eng().store().setInt(gunKey(k + 1), 1);
    for (int k : c.held2) eng().store().setInt(gunKey(k + 1), 2);
    // Asks the rule directly before the scene exists. The same index is checked again on the
    // weapon in hand, which separates a wrong rule from a scene that does not follow it.
    EXPECT_EQ(game::OwnedGuns::startingGun(eng().store(), 10), c.inHand) << c.what;
    // Puts the Gun value first and the ten ownership keys after it, so that one comparison covers
    // all the keys the shop and the level share.
    auto gunKeys = [&] {
      std::vector<int> v{eng().store().getInt(krv::flow::kGun)};
      for (int k = 1; k <= 10; ++k) v.push_back(eng().store().getInt(gunKey(k)));
      return v;
    };
    const std::vector<int> before = gunKeys();
    load();
    auto* set = find<kit::WeaponSet>();
    ASSERT_NE(set, nullptr) << c.what;
    ASSERT_NE(set->current(), nullptr) << c.what;
    EXPECT_EQ(set->current()->catalogueIndex, c.inHand) << c.what;
    // Guns that are not owned may remain in the set as long as they are not available. Collecting
    // into a std::set makes the order of the weapons irrelevant.
    std::set<int> selectable;
    for (auto& w : set->weapons)
      if (w->available) selectable.insert(w->catalogueIndex);
    EXPECT_EQ(selectable, c.selectable) << c.what;
    frames(30);
    EXPECT_EQ(gunKeys(), before) << c.what << ": the level writes no gun key";
  }
}

// Nothing here presses Fire; resting the crosshair on the enemy is what starts the shots.
TEST_F(PlayerInScene, AHeadShotKillCountsOnceThroughTheGamesCounters) {
  load();
  auto* look = find<kit::MouseLook>();
  auto* gun = kit::Weapon::currentInstance(eng());
  ASSERT_TRUE(look && gun);
  // Without spread and recoil each shot goes exactly where the view points, which the exact count
  // of four shots below depends on.
  gun->hipSpread = gun->moveSpread = gun->recoil = 0.f;
  // Ten metres behind Enemy1 (he keeps watch with his back to the way the player comes),
  // looking at his head (1.7 m up; the eye is at 1.6 m).
  engine::Ref<engine::GameObject> enemy = eng().findPath("/Levels/Mode2/Level3/Enemy1");
  ASSERT_TRUE(enemy);
  const engine::Vec3 head = enemy->transform().position() + engine::Vec3(0.f, 1.7f, 0.f);
  const engine::Vec3 back = -enemy->transform().forward();
  engine::GameObject* body = eng().findPath("/Player/fpsbody");
  body->transform().setPosition(enemy->transform().position() + back * 10.f);
  // From the eye to the head: 0.1 m up over 10 m, a pitch of about 0.57 degrees.
  const engine::Vec3 aim = head - (body->transform().position() + engine::Vec3(0.f, 1.6f, 0.f));
  const float rootYaw = eng().findPath("/Player")->transform().eulerAngles().y;
  // rotationX is measured from the player root's own heading, so the root's yaw is taken off the
  // world angle.
  look->rotationX = std::atan2(aim.x, aim.z) * engine::math::kRad2Deg - rootYaw;
  look->rotationY = std::atan2(aim.y, std::hypot(aim.x, aim.z)) * engine::math::kRad2Deg;
  frames(30);
  // Both are references to the engine's live values, so the loop below sees a kill in the frame it
  // is counted.
  auto& level = eng().sharedValues<game::levelmanager::Shared>();
  auto& gm = eng().sharedValues<game::GameManager::Shared>();
  ASSERT_EQ(level.Enemykill, 0);
  // Waits three seconds at most and stops in the frame of the kill, before a further shot could
  // spoil the count of four.
  for (int i = 0; i < 180 && level.Enemykill == 0; ++i) frames(1);
  EXPECT_FALSE(enemy) << "Enemy1 is the one that died";
  EXPECT_EQ(level.Enemykill, 1);
  EXPECT_EQ(gm.totalHeadShot, 1);
  EXPECT_EQ(gun->shotsFired, 4) << "four 25-point shots to the head";
  look->rotationY = 60.f;  // up at the sky: the enemies further on stay alive
  // A second more, in which a kill reported twice would show in the counters.
  seconds(1);
  EXPECT_EQ(level.Enemykill, 1) << "one kill, counted once";
  EXPECT_EQ(gm.totalHeadShot, 1);
}

TEST_F(PlayerInScene, DeathFadesToBlackThenRestartsTheLevelWritingNothing) {
  load();
  auto* player = find<kit::Player>();
  ASSERT_NE(player, nullptr);
  // Empties when the player is destroyed: a new scene may reuse the old one's address.
  const engine::Ref<kit::Player> first(player);
  const auto stored = eng().store().entries();
  // Copied by value, because the object it comes from goes away with the old scene.
  const engine::Vec3 start = eng().findPath("/Levels/Mode2/Level3/PlayerStart")->transform().position();
  // Moved ten metres off, so that being at the start later on can only come from the reload.
  eng().findPath("/Player/fpsbody")->transform().setPosition(start +
                                                             eng().findPath("/Player")->transform().forward() * 10.f);
  // Leaves 1000 - 400 = 600 points. The second blow takes exactly these, which checks that
  // reaching zero is already death.
  player->ApplyDamage(400.f, nullptr);
  EXPECT_FALSE(player->dead);
  EXPECT_FLOAT_EQ(player->hitPoints, 600.f);
  player->ApplyDamage(600.f, nullptr);
  EXPECT_TRUE(player->dead);
  EXPECT_TRUE(player->restarting);
  auto* fade = eng().findPath("/HUD/DeathFade");
  ASSERT_TRUE(fade->activeInHierarchy());
  // The fade is linear and lasts 1.2 s: half black after 0.6 s. The waits below bring the total to
  // 1.15 s, just before its end, and then to 1.25 s, just after it.
  seconds(0.6);
  const float halfway = fade->getComponent<engine::ui::Image>()->color.w;
  EXPECT_NEAR(halfway, 0.5f, 0.05f);
  seconds(0.55);
  EXPECT_EQ(first.get(), player) << "not before the fade ends";
  seconds(0.1);
  kit::Player* again = find<kit::Player>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(first.get(), nullptr) << "the scene was loaded again";
  EXPECT_FALSE(again->dead);
  EXPECT_FLOAT_EQ(again->hitPoints, 1000.f);
  const engine::Vec3 at = eng().findPath("/Player/fpsbody")->transform().position();
  // Compares the ground position and leaves the height out, as the body need not rest at the exact
  // height of the marker.
  EXPECT_NEAR(std::hypot(at.x - start.x, at.z - start.z), 0.f, 0.1f) << "back at the start";
  EXPECT_FALSE(eng().findPath("/HUD/DeathFade")->activeInHierarchy());
  const auto after = eng().store().entries();
  // Stops the test when the sizes differ, which keeps the index loop inside both lists.
  ASSERT_EQ(after.size(), stored.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].key, stored[i].key);
}

}  // namespace

namespace {

// Capture follows the state of the panels frame by frame, so a frame has to run between each
// change and its check.
TEST_F(PlayerInScene, ThePointerIsCapturedWhilePlayingAndFreeOnEveryPanelAndPauseTogglesWithItsKey) {
  load();
  engine::Input& in = eng().service<engine::Input>();
  // The hint card and the briefing show at the start: each keeps the pointer free.
  for (const char* path : {"/HUD/HelpPanel", "/HUD/BriefingPanel"}) {
    engine::GameObject* panel = eng().findPath(path);
    panel->setActive(true);
    frames(1);
    EXPECT_FALSE(in.pointerCaptured()) << path;
    // Closed again before the next one opens; with both shut the pointer must be captured after
    // the loop.
    panel->setActive(false);
  }
  frames(1);
  EXPECT_TRUE(in.pointerCaptured());

  struct Step {
    const char* what;
    bool paused;
  } steps[] = {{"Pause pauses", true}, {"Pause again resumes", false}};
  for (const Step& s : steps) {
    // A full press and release, two frames in all. Without the release the second step would see a
    // key still held and no new press.
    in.setScriptButton("Pause", true);
    frames(1);
    in.setScriptButton("Pause", false);
    frames(1);
    EXPECT_EQ(eng().findPath("/HUD/PausePanel")->activeInHierarchy(), s.paused) << s.what;
    // Time stands still while paused, so the second press also shows that the key is read with a
    // time scale of 0.
    EXPECT_EQ(eng().time().timeScale, s.paused ? 0.0 : 1.0) << s.what;
    EXPECT_EQ(in.pointerCaptured(), !s.paused) << s.what;
  }
  // Takes the full 1000 points in one blow. No panel is open at this moment, so the freed pointer
  // is due to the death.
  find<kit::Player>()->Hit(1000);
  frames(1);
  EXPECT_FALSE(in.pointerCaptured()) << "dead";
}

}  // namespace
