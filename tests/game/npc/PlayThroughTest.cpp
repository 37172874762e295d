// The on-foot levels of every mode can be won against their live NPCs: a player who walks the
// streets towards the nearest enemy, and once he has him in sight aims at him, walks up to him
// when he is far and holds Fire, with the shop's starter pistol, reaches the win panel within
// the level's time and alive. The aim is set on the view (a person's hand on the mouse);
// everything else is the game: the enemies see, hear, hunt and shoot back, the spawn wave and
// the hunters come, the companion fights beside him.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scenes.h"
#include "game/flow/GameManager.h"
#include "game/flow/Game_Time.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"
#include "game/npc/AI.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/player/Player.h"
#include "kit/view/MouseLook.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;
namespace m = engine::math;

class PlayThrough : public krv::test::EngineFixture {
 protected:
  void load(int mode, int level) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    eng().store().setInt(krv::flow::kMode, mode);
    eng().store().setInt(mode == 1 ? "currentlevel" : "currentlevel" + std::to_string(mode - 1), level);
    eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
    eng().loadScene(krv::flow::kGamePlayScene);
    eng().loadPendingScene();
    frames(2);
    if (auto* help = eng().findPath("/HUD/HelpPanel")) help->setActive(false);
  }

  /// The nearest living enemy of the player, or null.
  game::AI* nearestEnemy(const Vec3& from) {
    game::AI* best = nullptr;
    float bestDistance = 1e9f;
    for (game::AI* ai : eng().findObjectsOfType<game::AI>()) {
      if (ai->factionNum == 1 || !ai->isActiveAndEnabled()) continue;
      const float d = m::distance(from, ai->transform().position());
      if (d < bestDistance) {
        bestDistance = d;
        best = ai;
      }
    }
    return best;
  }
};

TEST_F(PlayThrough, EveryOnFootLevelIsWonAgainstItsLiveEnemies) {
  for (int mode = 1; mode <= 4; ++mode) {
    for (int level : {1, 3}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
      load(mode, level);
      engine::GameObject* body = eng().findPath("/Player/fpsbody");
      ASSERT_NE(body, nullptr);
      auto* player = body->getComponent<kit::Player>();
      auto* look = eng().findObjectOfType<kit::MouseLook>();
      engine::Input& in = eng().service<engine::Input>();
      ASSERT_TRUE(player && look);
      const float rootYaw = eng().findPath("/Player")->transform().eulerAngles().y;
      auto& levelState = eng().sharedValues<game::levelmanager::Shared>();
      engine::GameObject* win = eng().findPath("/HUD/WinPanel");
      auto* clock = eng().findObjectOfType<game::Game_Time>();
      ASSERT_NE(clock, nullptr);
      const double limit = eng().now() + clock->PT;
      engine::NavPath path;
      int pulls = 0;
      // The fail panel stops game time at the limit: the loop ends there too.
      while (!win->activeInHierarchy() && !player->dead && eng().now() < limit && eng().time().timeScale > 0) {
        const Vec3 feet = body->transform().position();
        if (game::AI* enemy = levelState.Enemykill < levelState.Totalkill ? nearestEnemy(feet) : nullptr) {
          const engine::Camera* cam = engine::Camera::main(eng());
          const Vec3 eye = cam ? cam->transform().position() : feet + Vec3(0.f, 1.6f, 0.f);
          const Vec3 chest = enemy->transform().position() + Vec3(0.f, 1.2f, 0.f);
          const float range = m::distance(eye, chest);
          engine::QueryFilter filter;
          filter.notUnder = &eng().findPath("/Player")->transform();
          auto hit = eng().service<engine::PhysicsWorld>().rayCast(eye, (chest - eye) / range, range + 1.f, filter);
          const bool inSight = range < 40.f && hit && hit->transform().isChildOf(enemy->transform());
          // Out of sight he walks the streets (the navigation mesh's path) to the enemy.
          Vec3 towards = chest;
          if (!inSight) {
            eng().service<engine::Navigation>().mesh().findPath(feet, enemy->transform().position(), path);
            for (const Vec3& corner : path.corners)
              if (std::hypot(corner.x - feet.x, corner.z - feet.z) > 0.8f) {
                towards = corner + Vec3(0.f, eye.y - corner.y, 0.f);
                break;
              }
          }
          const Vec3 aim = towards - eye;
          const float flat = std::hypot(aim.x, aim.z);
          look->rotationX = std::atan2(aim.x, aim.z) * m::kRad2Deg - rootYaw;
          look->rotationY = std::atan2(aim.y, flat) * m::kRad2Deg;
          in.setScriptAxis("Joystick Move Y", !inSight || range > 12.f ? 1.f : 0.f);
          // The pistol fires once a pull: he pulls about four times a second, aiming down the
          // sights, once the enemy is near enough to hit (its five magazines do not last a level
          // of shots from the hip or from afar).
          const bool shoot = inSight && range < 25.f;
          in.setScriptButton("Zoom", shoot);
          in.setScriptButton("Fire", shoot && ++pulls % 16 < 8);
        } else {
          in.setScriptAxis("Joystick Move Y", 0.f);
          in.setScriptButton("Fire", false);
          in.setScriptButton("Zoom", false);
        }
        frames(1);
      }
      EXPECT_TRUE(win->activeInHierarchy()) << "kills " << levelState.Enemykill << " of " << levelState.Totalkill;
      EXPECT_FALSE(player->dead) << "hit points " << player->hitPoints;
    }
  }
}

}  // namespace
