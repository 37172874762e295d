// Spawn triggers, the health bars over enemies and the player's health bar on the HUD.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/camera/Camera.h"
#include "engine/scene/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/level/EnemyHealth.h"
#include "game/level/EnemySpawning.h"
#include "game/level/HitPointsBar.h"
#include "game/level/UIHEALTH.h"
#include "kit/player/Player.h"
#include "tests/game/level/LevelFixture.h"

using engine::Vec3;

namespace {

// Fixture for the spawn and health tests. The helpers only assemble objects, so a test must call
// live(root) after spawner() and before it walks anyone into the trigger.
class SpawnAndHealth : public krv::test::LevelFixture {
 protected:
  // Loads the enemy scene the game ships with, so these tests also rest on its object names:
  // "Enemy" for the root, "HealthBar" and "Fill" below it.
  std::shared_ptr<engine::Template> enemy() {
    return eng().service<engine::Assets>().load<engine::Template>("scenes/gameplay/Enemy.json");
  }
  /// A spawn trigger at (0, 0, 10) with spawn points at the given places and headings (yaw).
  game::EnemySpawning* spawner(engine::GameObject* root, std::initializer_list<std::pair<Vec3, float>> points) {
    engine::GameObject* go = make("Spawn", root);
    auto* s = go->addComponent<game::EnemySpawning>();
    // zone() also moves the object, so this call is what places the spawner; the 2 m box then
    // reaches from z = 9 to z = 11.
    zone(go, {0, 0, 10});
    s->EnemyToSpawn = enemy();
    int i = 0;
    // The points go into SpawnPoints in the order given, which is the order the three-enemy test
    // expects its wave in.
    for (auto [at, yaw] : points) {
      engine::GameObject* p = make("Point" + std::to_string(i++), root);
      p->transform().setPosition(at);
      p->transform().setEulerAngles({0, yaw, 0});
      s->SpawnPoints.push_back(p);
    }
    return s;
  }
  // Collects the wave by component and by the exact name "Enemy", so other objects carrying a
  // CharacterDamage are not counted.
  std::vector<kit::CharacterDamage*> spawned() {
    std::vector<kit::CharacterDamage*> out;
    for (auto* d : eng().findObjectsOfType<kit::CharacterDamage>())
      if (d->gameObject().name() == "Enemy") out.push_back(d);
    return out;
  }
};

// The tag decides who sets off the spawner. Each walker enters the same trigger, and with two
// points the wave is either none or two.
TEST_F(SpawnAndHealth, OnlyTheObjectTaggedPlayerBringsTheWave) {
  struct Case {
    const char* who;
    const char* tag;
    size_t wave;
  };
  for (Case c : {Case{"Car", "Untagged", 0}, Case{"Girl", "Ally", 0}, Case{"Player", "Player", 2}}) {
    // Starts each case from a clean scene; otherwise enemies of an earlier case would be counted
    // in the next.
    fresh();
    engine::GameObject* root = make("Level");
    auto* s = spawner(root, {{{5, 0, 30}, 0}, {{-5, 0, 30}, 0}});
    live(root);
    walkTo(walker(c.who, c.tag), {0, 0, 10});
    EXPECT_EQ(spawned().size(), c.wave) << c.who;
    // A spawner that has fired switches its own object off, while one that ignored the visitor
    // stays active for the next.
    EXPECT_EQ(s->gameObject().activeSelf(), c.wave == 0) << c.who;
  }
}

// A player seated in a car must not set off the trigger, nor use it up: the spawner has to stay
// active so that the later entry on foot still works.
TEST_F(SpawnAndHealth, ThePlayerDrivingThroughBringsNoWaveUntilHeWalksIn) {
  engine::GameObject* root = make("Level");
  auto* s = spawner(root, {{{5, 0, 30}, 0}, {{-5, 0, 30}, 0}});
  live(root);
  engine::GameObject* player = walker("Player", "Player");
  kit::Vehicle* v = car(player, {0, 0, -10});
  player->getComponent<kit::InputRecord>()->moveY = 1;
  frames(240);  // through the trigger and 10 m on, the player in his seat
  // Guards against a hollow pass. The 4.4 m car has its tail 2.2 m behind its centre, so past z =
  // 20 all of it has left the trigger, which ends at z = 11.
  ASSERT_GT(v->transform().position().z, 20.f);
  EXPECT_TRUE(spawned().empty());
  EXPECT_TRUE(s->gameObject().activeSelf());
  // Out of the car, on foot, the same player brings it.
  v->getOut();
  walkTo(player, {0, 0, 10});
  EXPECT_EQ(spawned().size(), 2u);
}

// With one spawn point a wave is one enemy, so a count of 2 after the walk out and back would mean
// the trigger fired twice.
TEST_F(SpawnAndHealth, ASecondEntryBringsNoSecondWave) {
  engine::GameObject* root = make("Level");
  spawner(root, {{{5, 0, 30}, 0}});
  live(root);
  engine::GameObject* player = walker("Player", "Player");
  walkTo(player, {0, 0, 10});
  walkOutAndBack(player, {0, 0, 10});
  EXPECT_EQ(spawned().size(), 1u);
}

TEST_F(SpawnAndHealth, ThreePointsGiveThreeEnemiesFacingAsTheirPoints) {
  engine::GameObject* root = make("Level");
  // The first two points share a place: each entry is a copy of its own.
  spawner(root, {{{4, 0, 30}, 90}, {{4, 0, 30}, 180}, {{-6, 1, 25}, 270}});
  live(root);
  walkTo(walker("Player", "Player"), {0, 0, 10});
  const std::vector<kit::CharacterDamage*> wave = spawned();
  // Stops the test here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(wave.size(), 3u);
  const std::pair<Vec3, float> expected[] = {{{4, 0, 30}, 90}, {{4, 0, 30}, 180}, {{-6, 1, 25}, 270}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(engine::math::approximately(wave[i]->transform().position(), expected[i].first)) << i;
    EXPECT_NEAR(wave[i]->transform().eulerAngles().y, expected[i].second, 1e-3) << i;
  }
}

TEST_F(SpawnAndHealth, ASpawnedEnemyCountsTowardsTheKillTarget) {
  engine::GameObject* root = make("Level");
  LevelObjects lo = levelScene(root);
  spawner(root, {{{4, 0, 30}, 0}});
  choose(1, 1);
  live(root);
  frames(1);
  walkTo(walker("Player", "Player"), {0, 0, 10});
  ASSERT_EQ(spawned().size(), 1u);
  // A hit of 100 uses up a fresh enemy's hit points. The shared kill count is read straight after
  // it, the HUD text only once a frame has run.
  spawned()[0]->Hit(100);
  EXPECT_EQ(game::levelmanager::shared(eng()).Enemykill, 1);
  frames(1);
  EXPECT_EQ(lo.killText->text, "KILL ENEMY 3/1");
}

// Follows a spawned enemy's bar from the level manager's cameran to the canvas: the bar must find
// that camera by itself, since the test never hands it over.
TEST_F(SpawnAndHealth, EnemyBarsFaceTheLevelCameraAndFollowHitPoints) {
  engine::GameObject* root = make("Level");
  LevelObjects lo = levelScene(root);
  engine::GameObject* eye = make("Eye", lo.fpsmain);
  auto* camera = eye->addComponent<engine::Camera>();
  eye->setTag("MainCamera");
  lo.lm->cameran = eye;
  spawner(root, {{{4, 0, 30}, 180}});
  live(root);
  lo.fpsmain->setActive(true);
  // A tilted and turned camera makes the check mean something: a bar left unrotated, or one that
  // kept the enemy's heading of 180, would fail it.
  eye->transform().setEulerAngles({10, 30, 0});
  frames(1);
  walkTo(walker("Player", "Player"), {0, 0, 10});
  frames(2);
  kit::CharacterDamage* e = spawned().at(0);
  engine::Transform* holder = e->transform().find("HealthBar");
  ASSERT_NE(holder, nullptr);
  engine::GameObject* bar = &holder->gameObject();
  ASSERT_NE(bar->getComponent<game::EnemyHealth>(), nullptr);
  EXPECT_EQ(bar->getComponent<engine::ui::Canvas>()->worldCamera.get(), camera);
  // Square to the camera whatever way the enemy faces.
  EXPECT_LT(engine::math::angle(bar->transform().rotation(), eye->transform().rotation()), 0.01f);
  auto* fill = bar->transform().find("Fill")->gameObject().getComponent<engine::ui::Image>();
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);
  // 35 off a full 100 leaves 65, so the fill drops from 1 to 0.65 on the next frame.
  e->Hit(35);
  frames(1);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.65f);
}

TEST_F(SpawnAndHealth, PlayerBarIsHitPointsOverAThousand) {
  struct Case {
    float hitPoints, maxHitPoints, fill;
  };
  // Not over the player's maximum: 1000 of 2000 is a full bar. Outside 0..1 the image clamps.
  for (Case c : {Case{500, 1000, 0.5f}, Case{250, 1000, 0.25f}, Case{1000, 2000, 1.f}, Case{1800, 2000, 1.f},
                 Case{-40, 1000, 0.f}}) {
    fresh();
    engine::GameObject* player = make("Player");
    auto* kitPlayer = player->addComponent<kit::Player>();
    auto* health = player->addComponent<game::UIHEALTH>();
    health->healthimage = make("Bar")->addComponent<engine::ui::Image>();
    kitPlayer->maxHitPoints = c.maxHitPoints;
    live(player);
    frames(1);
    // Set after the first frame, so the second frame must pick up a changed value: 250 gives 250 /
    // 1000 = 0.25, and 1800 gives 1.8, shown as 1.
    kitPlayer->hitPoints = c.hitPoints;
    frames(1);
    EXPECT_FLOAT_EQ(health->healthimage->fillAmount(), c.fill) << c.hitPoints << " of " << c.maxHitPoints;
  }
}

}  // namespace
