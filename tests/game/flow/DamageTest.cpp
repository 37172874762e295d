// The character damage handling as the level outcome relies on it: deaths feed the kill
// count, killing player shots to a sounding part feed the head-shots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/game/flow/FlowFixture.h"

using game::GameManager;
using game::levelmanager;
using kit::CharacterDamage;

namespace {

// Tests start from a live scene built by SetUp(); a test that runs a table calls fresh() and then
// build() again, which replaces every pointer held here.
class Damage : public krv::test::FlowFixture {
 protected:
  engine::GameObject* root = nullptr;
  engine::GameObject* player = nullptr;
  engine::GameObject* weapon = nullptr;  // under the player
  engine::GameObject* stranger = nullptr;
  CharacterDamage* target = nullptr;

  void SetUp() override { build(); }
  void build() {
    root = make("Scene");
    // headShots() reads its total from GameManager's shared state, so the scene carries one.
    make("GameManager", root)->addComponent<GameManager>();
    player = make("PlayerRoot", root);
    player->setTag("Player");
    weapon = make("Weapon", player);
    stranger = make("Npc", root);
    target = enemy("Enemy", root, 100);
    live(root);
    // Far above the one or two deaths a test causes, so the kill count stays short of the target.
    levelmanager::shared(eng()).Totalkill = 99;
  }
  // Distance is measured from the head, not from the enemy's feet. Player and stranger stand at
  // the same spot, so rows that swap them differ only in who fired; the weapon moves along as the
  // player's child.
  void placeAttackers(float distance) {
    const engine::Vec3 head = part(target, "Head")->transform().position();
    for (engine::GameObject* a : {player, stranger}) a->transform().setPosition(head + engine::Vec3(0, 0, -distance));
  }
  int headShots() { return GameManager::shared(eng()).totalHeadShot; }
};

TEST_F(Damage, HeadShotNeedsAKillingPlayerShotNearASoundingPartOnce) {
  enum Attacker { PlayerRoot, PlayerWeapon, Stranger, Nobody };
  // The first row meets every condition for a head-shot, and each refused row breaks one of them.
  // For instance 99.5 against 100 hit points leaves 0.5, so the enemy lives and nothing is
  // counted.
  struct Case {
    const char* why;
    float distance;
    Attacker attacker;
    bool explosion;
    const char* partName;
    float amount;
    int wantHeadShots;
  } cases[] = {
      {"a kill from 14.9", 14.9f, PlayerRoot, false, "Head", 100, 1},
      {"the player's weapon counts as the player", 3, PlayerWeapon, false, "Head", 120, 1},
      {"15 is not nearer than 15", 15.f, PlayerRoot, false, "Head", 100, 0},
      {"an explosion", 2, PlayerRoot, true, "Head", 100, 0},
      {"an attacker that is not the player", 2, Stranger, false, "Head", 100, 0},
      {"no attacker", 2, Nobody, false, "Head", 100, 0},
      {"not dead after the hit", 2, PlayerRoot, false, "Head", 99.5f, 0},
      {"a part without a head-shot sound", 2, PlayerRoot, false, "Arm", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fresh();
    // fresh() destroyed the engine that owned the earlier objects, so the pointers must be renewed
    // before they are used.
    build();
    placeAttackers(c.distance);
    engine::GameObject* by = c.attacker == PlayerRoot ? player
                             : c.attacker == PlayerWeapon ? weapon
                             : c.attacker == Stranger ? stranger
                                                       : nullptr;
    kit::BodyPart* p = part(target, c.partName);
    target->applyDamage(c.amount, by, c.explosion, p);
    EXPECT_EQ(headShots(), c.wantHeadShots);
    // The mark on the part has to agree with the total: a refused hit must leave it unset, or a
    // later valid shot would be lost.
    EXPECT_EQ(p->headShotCounted, c.wantHeadShots == 1);
  }
}

TEST_F(Damage, EachBodyPartCountsOneHeadShotAtMost) {
  placeAttackers(1);
  kit::BodyPart* head = part(target, "Head");
  target->applyDamage(100, player, false, head);
  ASSERT_EQ(headShots(), 1);
  target->hitPoints = 50;  // brought back before the end of the frame
  // Again a killing amount, 100 against 50, from the same player at the same distance; the head
  // already carries its mark, so the total stays at 1.
  target->applyDamage(100, player, false, head);
  EXPECT_EQ(headShots(), 1);
}

TEST_F(Damage, TheHeadShotSoundOutlivesTheCharacterAndEndsWithTheClip) {
  kit::BodyPart* head = part(target, "Head");
  // The head sits 1.7 above the character's origin, so moving the character to (3, 0, 5) puts the
  // head at (3, 1.7, 5), where the sound is expected below.
  head->transform().setLocalPosition({0, 1.7f, 0});
  target->transform().setPosition({3, 0, 5});
  // Must follow the move, because the attackers are placed from the head's current position.
  placeAttackers(2);
  target->applyDamage(100, player, false, head);
  frames(1);
  EXPECT_EQ(eng().find("Enemy"), nullptr);
  engine::GameObject* sound = eng().find("HeadShotSound");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->transform().position(), engine::Vec3(3, 1.7f, 5));
  auto* source = sound->getComponent<engine::audio::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip->path, "sounds/headshot.ogg");
  // The clip lasts 0.3 s, so 0.4 s is enough for the sound object to be gone.
  seconds(0.4);
  EXPECT_EQ(eng().find("HeadShotSound"), nullptr);
}

TEST_F(Damage, AHitOnTheDeadDoesNothing) {
  placeAttackers(1);
  target->Hit(60);
  EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 0);
  // 100 - 60 leaves 40, and the second 60 takes it to -20: hit points are not held at zero, which
  // lets the checks below show that a further hit takes nothing.
  target->Hit(60);
  EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 1);
  EXPECT_FLOAT_EQ(target->hitPoints, -20);
  // Near, from the player and to the head: only the earlier death keeps this from counting.
  target->applyDamage(100, player, false, part(target, "Head"));
  EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 1);
  EXPECT_FLOAT_EQ(target->hitPoints, -20);
  EXPECT_EQ(headShots(), 0);
  // The dead character remains in the scene until a frame has run, which is why target could still
  // be used above.
  frames(1);
  EXPECT_EQ(eng().find("Enemy"), nullptr);
}

TEST_F(Damage, BadAmountsAreRefusedWithALogLine) {
  // NaN compares false with everything, so a plain test for amounts below zero would let it
  // through, and it would then spoil the hit points for good.
  for (float bad : {-5.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    target->applyDamage(bad, nullptr, false, nullptr);
    EXPECT_FLOAT_EQ(target->hitPoints, 100) << bad;
  }
  EXPECT_EQ(levelmanager::shared(eng()).Enemykill, 0);
  EXPECT_TRUE(logHas("error: CharacterDamage on /Scene/Enemy: refused a hit of -5.000000 (a hit takes away zero or more hit points)"));
}

TEST_F(Damage, APartOfAnotherCharacterIsAHitOnTheWholeBody) {
  CharacterDamage* other = enemy("Other", nullptr, 100);
  // This enemy has no parent, so it is a root of its own and the live(root) in build() did not
  // reach it.
  live(&other->gameObject());
  placeAttackers(1);
  // Everything else fits a head-shot, so only the owner of the part decides. The damage still
  // lands on target, while the other character's head stays unmarked.
  target->applyDamage(100, player, false, part(other, "Head"));
  EXPECT_TRUE(target->dead());
  EXPECT_FALSE(other->dead());
  EXPECT_EQ(headShots(), 0);
  EXPECT_FALSE(part(other, "Head")->headShotCounted);
}

TEST_F(Damage, ScriptHitsReachTheCharacterThroughItsParts) {
  placeAttackers(1);
  part(target, "Arm")->Hit(30);
  EXPECT_FLOAT_EQ(target->hitPoints, 70);
  // Takes the remaining 70 to exactly 0, which already counts as dead. No attacker is passed, yet
  // the hit is credited to the player.
  part(target, "Head")->PlayerShot(70);
  EXPECT_TRUE(target->dead());
  EXPECT_EQ(headShots(), 1);
}

TEST_F(Damage, StartingHitPointsAreThoseTheCharacterWasCreatedWith) {
  // enemy() set 100 before the scene went live; the later hit lowers hitPoints to 60 and must
  // leave the starting value alone.
  target->Hit(40);
  EXPECT_FLOAT_EQ(target->startingHitPoints, 100);
  EXPECT_FLOAT_EQ(target->hitPoints, 60);
}

}  // namespace
