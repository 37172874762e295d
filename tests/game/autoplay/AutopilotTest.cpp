// The autopilot knows only what a player sees: an enemy far off the mini-map and out of sight
// draws no look and no shot, the same enemy within the map's reach is turned to and fought, and
// hurt under his fire it gets behind the wall beside it; with nobody on the map it finds the way
// (the arrows on foot, the streets round a wall in the car). And `autoplay` refuses what it cannot run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "engine/camera/Camera.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scenes.h"
#include "game/autoplay/Autopilot.h"
#include "game/flow/ProgressKeys.h"
#include "game/npc/AI.h"
#include "host/sim/SimCommands.h"
#include "host/sim/SimRunner.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/player/Player.h"
#include "kit/weapons/Weapon.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

class AutopilotTest : public krv::test::EngineFixture {
 protected:
  /// Squad level 1 (on foot, no waves) with one enemy left, put `behind` metres behind the player
  /// (ahead of him for a negative distance).
  engine::GameObject* loadWithOneEnemy(float behind) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    eng().store().setInt(krv::flow::kMode, 1);
    eng().store().setInt("currentlevel", 1);
    eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
    eng().loadScene(krv::flow::kGamePlayScene);
    eng().loadPendingScene();
    frames(2);
    engine::GameObject* kept = nullptr;
    for (game::AI* ai : eng().findObjectsOfType<game::AI>()) {
      if (ai->factionNum == 1) continue;
      if (!kept) kept = &ai->gameObject();
      else ai->gameObject().setActive(false);
    }
    // The companion would fight him too; the kill must be the pilot's.
    if (engine::GameObject* girl = eng().findPath("/Girl")) girl->setActive(false);
    EXPECT_NE(kept, nullptr);
    if (!kept) return nullptr;
    const engine::Transform& player = eng().findPath("/Player/fpsbody")->transform();
    Vec3 back = -player.forward();
    back.y = 0;
    kept->transform().setPosition(player.position() + back * behind);
    return kept;
  }

  /// Degrees between the view's heading and the way to `p`.
  float headingOff(const Vec3& p) {
    const engine::Transform& cam = engine::Camera::main(eng())->transform();
    const Vec3 f = cam.forward(), d = p - cam.position();
    float a = std::atan2(d.x, d.z) - std::atan2(f.x, f.z);
    a = std::remainder(a, 6.2831853f);
    return std::fabs(a) * 57.29578f;
  }

  void fly(game::Autopilot& pilot, double seconds) {
    const double end = eng().time().real + seconds;
    while (eng().time().real < end) {
      pilot.step(static_cast<float>(kStep));
      frames(1);
    }
  }
};

TEST_F(AutopilotTest, AnEnemyOffTheMapAndOutOfSightDrawsNoLook) {
  engine::GameObject* enemy = loadWithOneEnemy(150.f);
  ASSERT_NE(enemy, nullptr);
  engine::Ref<kit::CharacterDamage> damage(enemy->getComponent<kit::CharacterDamage>());
  const Vec3 at = enemy->transform().position();
  game::Autopilot pilot(eng());
  fly(pilot, 3.0);
  ASSERT_NE(damage.get(), nullptr) << "he was killed";
  EXPECT_GT(headingOff(damage->transform().position()), 120.f) << "he stood at " << at.x << ", " << at.z;
  EXPECT_EQ(damage->hitPoints, 100.f);
}

TEST_F(AutopilotTest, AnEnemyOnTheMapIsTurnedToAndFought) {
  engine::GameObject* enemy = loadWithOneEnemy(20.f);
  ASSERT_NE(enemy, nullptr);
  // Killed, he is gone (his body takes his place), so he is held by a reference that knows it.
  engine::Ref<kit::CharacterDamage> damage(enemy->getComponent<kit::CharacterDamage>());
  const float before = damage->hitPoints;
  game::Autopilot pilot(eng());
  fly(pilot, 4.0);
  const kit::CharacterDamage* left = damage.get();
  EXPECT_TRUE(!left || left->dead() || left->hitPoints < before) << "hit points " << left->hitPoints;
}

TEST_F(AutopilotTest, AnEnemyInSightOutOfReachDrawsNoRound) {
  // The game's auto-fire (on by default) shoots whatever flesh the crosshair crosses: a pilot
  // looking at him from the hip would empty the magazine at 40 m.
  engine::GameObject* enemy = loadWithOneEnemy(-40.f);
  ASSERT_NE(enemy, nullptr);
  const kit::Weapon* gun = kit::Weapon::currentInstance(eng());
  ASSERT_NE(gun, nullptr);
  const int before = gun->ammo;
  game::Autopilot pilot(eng());
  fly(pilot, 2.0);
  EXPECT_LT(headingOff(enemy->transform().position()), 10.f) << "he is looked at";
  EXPECT_GT(glm::distance(enemy->transform().position(), eng().findPath("/Player/fpsbody")->transform().position()), 25.f);
  EXPECT_EQ(gun->ammo, before) << "rounds fired out of reach";
}

TEST_F(AutopilotTest, HurtUnderFireItGetsBehindTheWallBesideIt) {
  engine::GameObject* enemy = loadWithOneEnemy(-12.f);
  ASSERT_NE(enemy, nullptr);
  enemy->getComponent<kit::CharacterDamage>()->hitPoints = 1e6f;  // he stands whatever is shot at him
  engine::GameObject* body = eng().findPath("/Player/fpsbody");
  const engine::Transform& t = body->transform();
  Vec3 f = t.forward(), r = t.right();
  f.y = r.y = 0;
  f = glm::normalize(f);
  r = glm::normalize(r);
  const Vec3 start = t.position();
  // A wall 5 m long, 1.5 m in front of the player and reaching from 1.5 m to 6.5 m on his right.
  engine::GameObject* wall = eng().createObject("Wall");
  wall->transform().setPosition(start + f * 1.5f + r * 4.f + Vec3(0.f, 1.1f, 0.f));
  wall->transform().setRotation(t.rotation());
  wall->addComponent<engine::BoxCollider>()->size = {5.f, 2.2f, 0.4f};
  eng().service<engine::Navigation>().rebuild();

  game::Autopilot pilot(eng());
  fly(pilot, 1.5);  // the briefing and the hint card put away, the enemy in sight
  auto* player = body->getComponent<kit::Player>();
  player->hitPoints = 600.f;
  fly(pilot, 3.0);

  const Vec3 eye = enemy->transform().position() + Vec3(0.f, 1.5f, 0.f);
  const Vec3 chest = t.position() + Vec3(0.f, 1.25f, 0.f);
  const auto hit = engine::Physics::rayCast(eng(), eye, glm::normalize(chest - eye), glm::length(chest - eye));
  ASSERT_TRUE(hit.has_value()) << "the player stands in the open at " << chest.x << ", " << chest.z;
  EXPECT_EQ(&hit->gameObject(), wall);
  EXPECT_FALSE(player->dead);
}

// Finding the way with no enemy on the map: the arrows it sees on foot, the streets to the change
// point in the car. Each situation is set up on a level's start and played for a while.
struct Way {
  const char* name;
  int level;  // 1 starts on foot, 0 in the car
  double seconds;
  std::function<void(engine::Engine&, const engine::Transform& start)> setUp;
  std::function<std::string(engine::Engine&, const Vec3& ahead)> check;  // empty when it went right
};
void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class FindsTheWay : public AutopilotTest, public ::testing::WithParamInterface<Way> {};

TEST_P(FindsTheWay, WithNoEnemyOnTheMap) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine_ = std::make_unique<engine::Engine>(std::move(cfg));
  eng().store().setInt(krv::flow::kMode, 1);
  eng().store().setInt("currentlevel", GetParam().level);
  eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
  eng().loadScene(krv::flow::kGamePlayScene);
  eng().loadPendingScene();
  frames(2);
  // Nobody to fight: every enemy asleep, off the map.
  for (game::AI* ai : eng().findObjectsOfType<game::AI>())
    if (ai->factionNum != 1) ai->gameObject().setActive(false);
  const engine::GameObject* player = eng().findPath("/Player/fpsbody");
  ASSERT_NE(player, nullptr);
  const engine::Transform& start = player->transform();
  Vec3 ahead = start.forward();
  ahead.y = 0;
  ahead = glm::normalize(ahead);
  GetParam().setUp(eng(), start);
  eng().service<engine::Navigation>().rebuild();
  game::Autopilot pilot(eng());
  fly(pilot, GetParam().seconds);
  const std::string wrong = GetParam().check(eng(), ahead);
  EXPECT_TRUE(wrong.empty()) << wrong;
}

/// An arrow as the level's are: a shaft and a head, pointing along its z.
engine::GameObject* arrow(engine::Engine& e, const Vec3& at, float yaw) {
  engine::GameObject* a = e.createObject("Signpost");
  a->transform().setPosition(at + Vec3(0.f, 0.08f, 0.f));
  a->transform().setEulerAngles({0.f, yaw, 0.f});
  e.createObject("Shaft", &a->transform());
  e.createObject("Head", &a->transform());
  return a;
}
float yawOf(const Vec3& v) { return std::atan2(v.x, v.z) * 57.29578f; }

INSTANTIATE_TEST_SUITE_P(
    Situations, FindsTheWay,
    ::testing::Values(
        // On foot, an arrow off to the right points back the way he came: to the arrow, then that way.
        Way{"arrow_on_foot_points_back", 1, 12.0,
            [](engine::Engine& e, const engine::Transform& start) {
              Vec3 f = start.forward(), r = start.right();
              f.y = r.y = 0;
              arrow(e, start.position() + glm::normalize(f) * 10.f + glm::normalize(r) * 7.f, yawOf(-f));
            },
            [](engine::Engine& e, const Vec3& ahead) -> std::string {
              const Vec3 at = e.findPath("/Player/fpsbody")->transform().position();
              const float back = glm::dot(e.findPath("/Signpost")->transform().position() - at, ahead);
              if (back < 5.f) return "he is " + std::to_string(back) + " m back from the arrow the way it points";
              return "";
            }},
        // In the car, a wall across the street with the way round at its right kerb: the street
        // route, not the straight line, to the change point's blip 40 m ahead.
        Way{"car_round_a_wall_to_the_change_point", 0, 12.0,
            [](engine::Engine& e, const engine::Transform& start) {
              Vec3 f = start.forward();
              f.y = 0;
              f = glm::normalize(f);
              const Vec3 r(f.z, 0.f, -f.x);
              // The street's width where the wall stands, from its walkable edges.
              engine::NavMesh& mesh = e.service<engine::Navigation>().mesh();
              const Vec3 at = *mesh.nearestPoint(start.position() + f * 20.f);
              const float left = mesh.raycast(at, at - r * 40.f).distance, right = mesh.raycast(at, at + r * 40.f).distance;
              const float from = -left - 2.f, to = right - 5.f;  // a 5 m gap at the right kerb
              engine::GameObject* wall = e.createObject("Wall");
              wall->transform().setPosition(at + r * ((from + to) / 2.f) + Vec3(0.f, 1.5f, 0.f));
              wall->transform().setEulerAngles({0.f, yawOf(f), 0.f});
              wall->addComponent<engine::BoxCollider>()->size = {to - from, 3.f, 1.f};
              e.findPath("/Levels/Mode1/Level0/CharChange")->transform().setPosition(at + f * 20.f);
            },
            [](engine::Engine& e, const Vec3&) -> std::string {
              const engine::GameObject* canvas = e.findPath("/Player/Vehicle/CarCanvas");
              if (canvas && canvas->activeInHierarchy()) return "still in the car";
              return "";
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutopilotTest, AutoplayRefusesWhatItCannotRun) {
  std::ostringstream out;
  host::sim::SimContext ctx{eng(), out, 0, kStep, [this] { frames(1); }};
  const host::sim::CommandFn* autoplay = host::sim::findCommand("autoplay");
  ASSERT_NE(autoplay, nullptr);
  for (const char* line : {"autoplay", "autoplay 0", "autoplay -3", "autoplay soon", "autoplay 10 20"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW((*autoplay)(ctx, host::sim::splitWords(line)), host::sim::ScriptError);
  }
}

}  // namespace
