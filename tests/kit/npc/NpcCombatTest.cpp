// The kit's NPC side in a fight: the NPC attack's shots (whom they hurt, their spread, their
// rate), the hit reaction's stab in the back, and an NPC's death (forgotten, stopped, silenced,
// replaced by its body).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/scene/Template.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/damage/DeadBody.h"
#include "kit/npc/Npc.h"
#include "kit/npc/NpcAttack.h"
#include "kit/npc/NpcRegistry.h"
#include "kit/npc/NpcSpawner.h"
#include "tests/support/KitNpcWorld.h"

namespace {

using engine::Vec3;
namespace m = engine::math;

// Its routine has no end of its own and counts a tick per frame, so a test can see that it ran and
// then has something for the death to stop.
struct BusyNpc : kit::Npc {
  int ticks = 0;
  engine::Routine tick() {
    for (;;) {
      ++ticks;
      co_await engine::wait::nextFrame();
    }
  }
};

// The world gives the player's body, walker and damage in `rig`, and the NPC registry. The tests
// build NPCs with character(), point their guns with aimAt() and read the result from the attack's
// own counters and last shot.
class NpcCombat : public krv::test::KitNpcWorld {
 protected:
  void SetUp() override {
    world();
  }
  /// A character with a head and a body, the NPC side and its attack, facing `yaw`.
  BusyNpc* character(const char* name, Vec3 at, float yaw = 0.f) {
    auto* n = npcBody<BusyNpc>(name, at, yaw, 0.32f, 1.8f);
    engine::GameObject* go = &n->gameObject();
    n->eyeHeight = 1.6f;
    n->searchMask = 1059841u;
    n->playerObj = rig.body;
    n->playerWalker = rig.walker;
    n->npcAttack = go->addComponent<kit::NpcAttack>();
    // Goes live last, when the attack and the player references are in place.
    eng().goLive(*go);
    return n;
  }
  kit::NpcAttack& gun(kit::Npc& n) { return *n.npcAttack; }
  // A shot goes towards the last place the target was seen, not the way the NPC faces: the first
  // test hits a character behind the shooter.
  void aimAt(kit::Npc& n, Vec3 p) { n.lastVisibleTargetPosition = p; }
  // The angle at the eye between the aim and where the shot really ended, to be compared with the
  // spread.
  float shotAngle(kit::Npc& n, Vec3 aim) {
    return m::angle(gun(n).lastShotEnd - n.eyePoint(), aim - n.eyePoint());
  }
};

TEST_F(NpcCombat, AShotHurtsThePlayerOrAnotherCharacterAndAWallStopsIt) {
  BusyNpc* shooter = character("Shooter", {0.f, 0.f, 10.f}, 180.f);
  BusyNpc* other = character("Other", {0.f, 0.f, 20.f});
  kit::NpcAttack& g = gun(*shooter);
  // Without spread every shot goes straight to the aim, so each hit below is certain and not a
  // matter of luck.
  g.spread = g.spreadPerMetre = g.movingSpread = 0.f;
  g.damage = 30.f;
  g.npcDamage = 12.f;

  aimAt(*shooter, {0.f, 1.2f, 0.f});
  g.Fire();
  // The player starts with 1000 points and takes `damage`, 30. The other character starts with 100
  // and takes `npcDamage`, 12, which leaves the 88 below.
  EXPECT_FLOAT_EQ(rig.player->hitPoints, 970.f);
  EXPECT_EQ(g.hitsLanded, 1);

  // Lets the time between shots pass; a Fire that comes too early does nothing.
  seconds(0.5);
  aimAt(*shooter, {0.f, 1.2f, 20.f});
  g.Fire();
  EXPECT_FLOAT_EQ(other->getComponent<kit::CharacterDamage>()->hitPoints, 88.f);

  krv::test::solidBox(eng(), "Wall", {0.f, 1.5f, 5.f}, {6.f, 3.f, 0.4f});
  seconds(0.5);
  aimAt(*shooter, {0.f, 1.2f, 0.f});
  g.Fire();
  EXPECT_FLOAT_EQ(rig.player->hitPoints, 970.f);
  // The wall's centre is at z 5 and it is 0.4 thick, so the face towards the shooter at z 10 lies
  // at 5.2.
  EXPECT_NEAR(g.lastShotEnd.z, 5.2f, 0.05f) << "it ends on the wall";
  EXPECT_EQ(g.shotsFired, 3);
}

TEST_F(NpcCombat, ShotsNeverLeaveFasterThanTheFireRate) {
  BusyNpc* shooter = character("Shooter", {0.f, 0.f, 10.f}, 180.f);
  kit::NpcAttack& g = gun(*shooter);
  // Four shots a second means 0.25 s between them. The second Fire comes at once and the third
  // after 0.2 s, both too early; the last comes after 0.26 s and counts.
  g.fireRate = 4.f;
  aimAt(*shooter, {0.f, 1.2f, 0.f});
  g.Fire();
  g.Fire();
  seconds(0.2);
  g.Fire();
  EXPECT_EQ(g.shotsFired, 1);
  seconds(0.06);
  g.Fire();
  EXPECT_EQ(g.shotsFired, 2);
}

TEST_F(NpcCombat, TheSpreadGrowsWithDistanceAndWithAMovingTarget) {
  rig.body->transform().setPosition({0.f, 0.f, -300.f});  // nothing to hit: every shot runs its range
  BusyNpc* shooter = character("Shooter", {0.f, 0.f, 0.f});
  kit::NpcAttack& g = gun(*shooter);
  // A rate of 0 means no wait, so 300 shots can leave without any time passing.
  g.fireRate = 0.f;
  g.spread = 1.f;
  g.spreadPerMetre = 0.05f;
  g.movingSpread = 2.5f;
  g.range = 200.f;
  struct Case {
    float distance;
    bool moving;
  } cases[] = {{5.f, false}, {40.f, false}, {40.f, true}};
  float cones[3] = {};
  float widest[3] = {};
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    BusyNpc* target = character("Target", {0.f, 0.f, c.distance});
    // With its colliders off the target can't stop a shot, so each runs to its range.
    for (engine::Collider* col : target->gameObject().getComponentsInChildren<engine::Collider>()) col->setEnabled(false);
    target->agent = target->gameObject().addComponent<engine::NavMeshAgent>();
    // The attack learns from this target's agent whether it is moving.
    shooter->TargetAIComponent = target;
    if (c.moving) {
      target->agent->setDestination({20.f, 0.f, c.distance});
      seconds(1.0);
      // The extra spread belongs to a target that really moves, so the case is worth something
      // only once the agent has picked up speed. The aim is read after that second, when the
      // target has left its starting place.
      ASSERT_GT(m::magnitude(target->agent->velocity()), 0.5f);
    }
    const Vec3 aim = target->transform().position() + Vec3(0.f, 1.6f, 0.f);
    aimAt(*shooter, aim);
    // The widest angle allowed: 1 + 0.05 * 5 = 1.25 at 5 m and 1 + 0.05 * 40 = 3 at 40 m, with 2.5
    // more for the moving target.
    cones[i] = 1.f + 0.05f * m::distance(aim, shooter->eyePoint()) + (c.moving ? 2.5f : 0.f);
    for (int s = 0; s < 300; ++s) {
      g.Fire();
      const float a = shotAngle(*shooter, aim);
      EXPECT_LE(a, cones[i] + 0.01f) << c.distance << (c.moving ? " moving" : "");
      widest[i] = std::max(widest[i], a);
    }
    eng().destroy(&target->gameObject());
    frames(1);
  }
  // Staying inside a cone would also hold for shots without any spread. So the widest of 300 must
  // leave the smaller cone of the case before: past 1.25 at 40 m, and past 3 when the target
  // moves.
  EXPECT_GT(widest[1], cones[0]) << "farther is wider";
  EXPECT_GT(widest[2], cones[1]) << "a moving target is harder";
}

// Only a melee hit from behind is multiplied: 2 * 32 = 64 leaves 36 of 100 points, while the same
// hit from the front, or not by melee, leaves 98. A hit of 100 kills as it is and leaves 0.
TEST_F(NpcCombat, AStabInTheBackCountsThirtyTwoTimesIfItWouldNotKill) {
  struct Case {
    bool behind, melee;
    float amount, left;
  } cases[] = {{true, true, 2.f, 36.f}, {false, true, 2.f, 98.f}, {true, false, 2.f, 98.f}, {true, true, 100.f, 0.f}};
  // The victims stand 6 m apart, at -9, -3, 3 and 9, so none overlaps another.
  float x = -9.f;
  for (const Case& c : cases) {
    BusyNpc* n = character("Victim", {x, 0.f, 10.f});
    x += 6.f;
    n->playerIsBehind = c.behind;
    kit::HitInfo hit;
    hit.amount = c.amount;
    hit.attacker = rig.body;
    hit.isMelee = c.melee;
    n->getComponent<kit::CharacterDamage>()->applyDamage(hit);
    EXPECT_FLOAT_EQ(n->getComponent<kit::CharacterDamage>()->hitPoints, c.left) << c.behind << c.melee << c.amount;
    EXPECT_FLOAT_EQ(n->attackedTime, static_cast<float>(eng().now()));
  }
}

TEST_F(NpcCombat, ADeadNpcIsForgottenStoppedSilencedAndLeavesItsBody) {
  BusyNpc* n = character("Doomed", {0.f, 0.f, 10.f});
  registry->add(*n);
  n->spawned = true;
  auto spawner = eng().createObject("Spawner")->addComponent<kit::NpcSpawner>();
  // Disabled, so the number alive depends just on the NPC entered by hand in the next line.
  spawner->setEnabled(false);
  spawner->spawnedNPCs.emplace_back(n);
  n->npcSpawner = spawner;
  n->agent = n->gameObject().addComponent<engine::NavMeshAgent>();
  n->vocalFx = n->gameObject().addComponent<engine::audio::AudioSource>();
  n->vocalFx->playOneShot(eng().service<engine::Assets>().load<engine::AudioClip>("sounds/gameplay/headshot.ogg"));
  auto* damage = n->getComponent<kit::CharacterDamage>();
  damage->deadReplacement = eng().service<engine::Assets>().load<engine::Template>("scenes/gameplay/EnemyBody.json");
  n->startRoutine(n->tick(), "tick");
  frames(2);
  const int ticked = n->ticks;
  ASSERT_GT(ticked, 0);

  // Noted before the hit, because the NPC's object is gone when the body's place is compared.
  const Vec3 diedAt = n->transform().position();
  // Exactly the 100 points it has. The checks up to the next frame show what applyDamage does at
  // once; the component can still be read there, and the object disappears with the frame after.
  damage->applyDamage(100.f, rig.body, false, nullptr);
  EXPECT_FALSE(registry->registered(*n));
  EXPECT_EQ(spawner->alive(), 0);
  EXPECT_TRUE(spawner->spawnedNPCs.empty());
  EXPECT_TRUE(n->agent->isStopped);
  EXPECT_EQ(n->vocalFx->oneShotsPlaying(), 0u);
  EXPECT_FALSE(n->enabled()) << "others see a dead NPC";
  frames(1);
  EXPECT_EQ(eng().find("Doomed"), nullptr);
  engine::GameObject* body = eng().find("EnemyBody");
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body->getComponent<kit::DeadBody>(), nullptr);
  EXPECT_LT(m::distance(body->transform().position(), diedAt), 1e-3f);
}

TEST_F(NpcCombat, AnNpcKilledInsideItsOwnRoutineStopsThere) {
  // Its routine kills it halfway through a step: the rest of that step runs on the living
  // component, and nothing of it runs again.
  BusyNpc* n = character("Reckless", {0.f, 0.f, 10.f});
  registry->add(*n);
  // Turns null when the NPC is destroyed, which a plain pointer would not show.
  engine::Ref<kit::Npc> ref = n;
  int after = 0;
  // The lambda captures nothing and takes its data as parameters. Parameters are kept in the
  // coroutine's frame, while captures would live in the lambda object, which need not last until
  // the routine resumes.
  auto suicide = [](BusyNpc* self, int* afterKill) -> engine::Routine {
    co_await engine::wait::nextFrame();
    self->getComponent<kit::CharacterDamage>()->applyDamage(500.f, nullptr, false, nullptr);
    // Still runs after the kill, so the component must outlive the call that killed it. The second
    // increment lies beyond a wait that is not resumed, so the count stays at 1.
    ++*afterKill;
    co_await engine::wait::nextFrame();
    ++*afterKill;
  };
  n->startRoutine(suicide(n, &after));
  frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(registry->NPCs.empty());
}

}  // namespace
