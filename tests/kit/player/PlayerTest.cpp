// The player component: hits from any shooter, and the use control handing what it finds to
// the hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/damage/CharacterDamage.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

// Checks what the player does with hits, healing and the use control. The fixture adds one hook
// for used objects and one for move orders to the hook lists shared by the engine run, and these
// write what they are handed into two members. pressUse clears both members before it presses for
// a frame and lets go, so whatever they hold afterwards came from that press.
class PlayerTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    rig = krv::test::buildPlayerRig(eng());
    frames(1);
    auto& hooks = kit::Player::shared(eng());
    hooks.onUse.push_back([this](kit::Player&, engine::GameObject& target, const engine::RaycastHit&) { used = &target; });
    hooks.onMoveOrder.push_back([this](kit::Player&, const engine::Vec3& point) { ordered = point; });
  }
  void pressUse() {
    used = nullptr;
    ordered.reset();
    rig.input->useHold = true;
    frames(1);
    rig.input->useHold = false;
    frames(1);
  }
  krv::test::PlayerRig rig;
  engine::GameObject* used = nullptr;
  std::optional<engine::Vec3> ordered;
};

TEST_F(PlayerTest, HitsTakeHitPointsAndRefuseNonsense) {
  struct Case {
    float amount;
    // The hit points carry over from case to case: 1000 - 250 = 750, then four amounts that change
    // nothing (negative, not a number, infinite, zero), then 750 - 700 = 50.
    float left;
  } cases[] = {{250.f, 750.f}, {-10.f, 750.f}, {NAN, 750.f}, {INFINITY, 750.f}, {0.f, 750.f}, {700.f, 50.f}};
  for (const Case& c : cases) {
    rig.player->ApplyDamage(c.amount, nullptr);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, c.left) << c.amount;
  }
  rig.player->Heal(5000);
  EXPECT_FLOAT_EQ(rig.player->hitPoints, 1000.f) << "healing stops at a full bar";
  EXPECT_FALSE(rig.player->dead);
}

TEST_F(PlayerTest, UseHandsTheNpcOrUsableInReachToTheHooksElseAMovePoint) {
  engine::GameObject* npc = eng().createDetached("Npc");
  npc->addComponent<kit::CharacterDamage>();
  // The collider sits on a child while the damage component is on the parent. The hook is expected
  // to get the parent, so a hit on a body part has to lead up to the character.
  engine::GameObject* chest = eng().createDetached("Chest", &npc->transform());
  chest->addComponent<engine::SphereCollider>()->radius = 0.3f;
  eng().goLive(*npc);
  engine::GameObject* door = krv::test::solidBox(eng(), "Door", {0.f, 1.6f, 4.f}, {1.f, 1.f, 0.2f}, "Usable");
  engine::GameObject* wall = krv::test::solidBox(eng(), "Wall", {0.f, 1.6f, 20.f}, {10.f, 10.f, 1.f});
  struct Case {
    const char* what;
    engine::Vec3 npcAt;  // chest height at 1.6 m
    bool doorOn;
    engine::GameObject* used;
    bool ordered;
  } cases[] = {
      {"an NPC in reach", {0.f, 1.6f, 2.f}, true, npc, false},
      {"a Usable door in reach", {0.f, 1.6f, 30.f}, true, door, false},
      {"the door out of reach with the wall behind", {0.f, 1.6f, 30.f}, false, nullptr, true},
  };
  for (const Case& c : cases) {
    chest->transform().setPosition(c.npcAt);
    door->setActive(c.doorOn);
    // Both stand at 2 m in the first case, but the NPC's sphere begins at 1.7 m and the door at
    // 1.9 m, so the ray meets the NPC first. Later the NPC is at 30 m, behind the wall.
    if (c.doorOn) door->transform().setPosition({0.f, 1.6f, 2.f});
    frames(1);
    pressUse();
    EXPECT_EQ(used, c.used) << c.what;
    EXPECT_EQ(ordered.has_value(), c.ordered) << c.what;
    if (c.ordered) {
      // The wall is 1 m thick around z = 20, which puts its near face at 19.5.
      EXPECT_NEAR(ordered->z, 19.5f, 0.01f) << c.what << ": the wall's face";
    }
  }
  wall->setActive(false);
  npc->setActive(false);
  frames(1);
  pressUse();
  EXPECT_FALSE(used || ordered) << "nothing ahead: no hook runs";
  rig.input->useHold = true;
  frames(3);
  EXPECT_FALSE(used) << "a held use is one press";
}

}  // namespace
