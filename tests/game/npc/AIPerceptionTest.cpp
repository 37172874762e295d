// AI's sight and hearing: the blind first second, the lost target, the behind-the-back rule,
// hearing shots, the lean object, what blocks the sight ray, allies turned by the player's hits,
// and NPCs that hear each other fight behind cover.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "tests/support/NpcWorld.h"

namespace {

using engine::Vec3;
using game::AI;

// Adds short names for the two transforms an NPC can target on the player, his body and the lean
// object, and a room that hides him.
class AIPerception : public krv::test::NpcWorld {
 protected:
  engine::Transform* playerT() { return &rig.body->transform(); }
  engine::Transform* leanT() { return &rig.walker->leanObject->transform(); }
  /// A closed room of 8 m around the player (no roof): nothing sees in, a shot is heard out.
  void roomAroundPlayer() {
    wall({0.f, 1.5f, 4.f}, {8.f, 3.f, 0.4f});
    wall({0.f, 1.5f, -4.f}, {8.f, 3.f, 0.4f});
    wall({4.f, 1.5f, 0.f}, {0.4f, 3.f, 8.f});
    wall({-4.f, 1.5f, 0.f}, {0.4f, 3.f, 8.f});
  }
};

TEST_F(AIPerception, TheFirstSecondAfterSpawningSeesNothingNotEvenALostTarget) {
  world();
  engine::GameObject* gone = eng().createObject("Gone");
  // The target is set while the NPC is being configured, so it is there from activation on. It is
  // then switched off, which makes it a target to be dropped at the first sight test.
  AI* ally = npc("Ally", {0.f, 0.f, 10.f}, 0.f, [&](AI& a) { a.target = &gone->transform(); });
  gone->setActive(false);
  // The checks fall at 0.9 and 1.3 seconds, one on either side of the blind first second.
  seconds(0.9);
  EXPECT_EQ(ally->target.get(), &gone->transform()) << "kept through the blind second";
  seconds(0.4);
  EXPECT_EQ(ally->target.get(), nullptr) << "dropped by the first sight test after it";
  EXPECT_FALSE(ally->targetVisible);
}

TEST_F(AIPerception, AnUnalertedEnemyIsBlindToAWalkingPlayerBehindItsBackNotToASprintingOne) {
  world();
  AI* guard = npc("Guard", {0.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 2; });  // facing away
  // This passes the blind first second. Before it is over, a guard that sees nothing would prove
  // nothing about the player being behind it.
  seconds(1.5);
  for (bool sprinting : {false, true}) {
    rig.walker->sprinting = sprinting;
    // The target and its eye height are given by hand, so CanSeeTarget judges this one player and
    // the result does not depend on the search for targets.
    guard->target = playerT();
    guard->targetEyeHeight = 0.45f;
    guard->CanSeeTarget();
    EXPECT_EQ(guard->targetVisible, sprinting) << (sprinting ? "sprinting" : "walking");
    EXPECT_EQ(guard->playerIsBehind, !sprinting);
  }
  guard->transform().setEulerAngles({0.f, 180.f, 0.f});
  rig.walker->sprinting = false;
  guard->CanSeeTarget();
  EXPECT_TRUE(guard->targetVisible) << "facing him";
}

TEST_F(AIPerception, AnUnsilencedShotIsHeardAndKeepsTheEnemyAfterThePlayerForSixSeconds) {
  world();
  roomAroundPlayer();
  struct Case {
    const char* what;
    bool silenced;
    float carriedAgo;  // seconds since the player let go of a carried object
    bool heard;
  } cases[] = {
      {"a plain shot", false, 1e6f, true},
      {"a silenced shot", true, 1e6f, false},
      {"a shot right after letting go of a carried object", false, 1.f, false},
  };
  // The guards stand at x -20, 0 and 20, which puts them about 25.6, 16 and 25.6 m from the
  // player. All three are within the default listen range of 30 m, so distance is not why two of
  // them hear nothing.
  float x = -20.f;
  for (const Case& c : cases) {
    AI* guard = npc(c.what, {x, 0.f, 16.f}, 0.f, [](AI& a) { a.factionNum = 2; });
    x += 20.f;
    seconds(1.5);
    rig.gun->silentShots = c.silenced;
    rig.walker->carryReleaseTime = static_cast<float>(eng().now()) - c.carriedAgo;
    playerShoots();
    const float shotAt = static_cast<float>(eng().now());
    seconds(0.4);
    EXPECT_EQ(guard->heardPlayer, c.heard) << c.what;
    // A guard that heard nothing is put away, so it cannot react to the next case's shot.
    if (!c.heard) {
      guard->gameObject().setActive(false);
      continue;
    }
    EXPECT_EQ(guard->target.get(), playerT()) << c.what;
    // Hearing the shot sets timeout six seconds ahead. The NPC notices the shot a little after it
    // is fired, hence the tolerance.
    EXPECT_NEAR(guard->timeout, shotAt + 6.f, 0.35f) << c.what;
    const float startDistance = engine::math::distance(guard->transform().position(), {0.f, 0.f, 0.f});
    // The checks come about 5.4 and 6.9 seconds after the shot, before and after the alert runs
    // out.
    seconds(5.0);
    EXPECT_TRUE(guard->heardPlayer) << c.what << ": still after him";
    EXPECT_EQ(guard->target.get(), playerT());
    EXPECT_FALSE(guard->targetVisible) << "the room hides him";
    EXPECT_LT(engine::math::distance(guard->transform().position(), {0.f, 0.f, 0.f}), startDistance - 5.f)
        << "it came towards the shot";
    seconds(1.5);
    EXPECT_FALSE(guard->heardPlayer) << c.what << ": the alert is over";
    EXPECT_FALSE(guard->targetVisible);
    guard->gameObject().setActive(false);
  }
}

TEST_F(AIPerception, ALeaningPlayerIsTargetedAtTheLeanObjectBeyondTwoMetresAndAtHisBodyWithin) {
  world();
  rig.input->leanRightHold = true;
  seconds(0.5);
  ASSERT_GT(rig.walker->leanAmount, 0.1f);
  struct Case {
    float distance;
    bool atLean;
  } cases[] = {{6.f, true}, {1.f, false}};  // metres along the ground (the eye is 1.25 m above his chest)
  // The limit of two metres applies to the direct distance from the eye. With 1.25 m of height, 1
  // m along the ground is about 1.6 m, inside it, and 6 m is about 6.1 m, outside it.
  for (const Case& c : cases) {
    AI* guard = npc("Guard", {0.f, 0.f, c.distance}, 180.f, [](AI& a) { a.factionNum = 2; });
    guard->attackedTime = static_cast<float>(eng().now());  // just hit: it follows the lean
    seconds(1.6);
    EXPECT_EQ(guard->target.get(), c.atLean ? leanT() : playerT()) << c.distance;
    // The lean object is aimed at directly, so its height offset is zero. The body is aimed at a
    // quarter of the player's height above its origin.
    EXPECT_FLOAT_EQ(guard->targetEyeHeight, c.atLean ? 0.f : 0.25f * rig.mover->height) << c.distance;
    if (c.atLean) {
      rig.input->leanRightHold = false;
      seconds(2.0);  // a shot sequence may run first
      EXPECT_EQ(guard->target.get(), playerT()) << "standing straight again";
      rig.input->leanRightHold = true;
    }
    guard->gameObject().setActive(false);
    // The lean was let go and taken up again in the first case, so it gets the same half second as
    // at the start to build up before the next guard looks.
    seconds(0.5);
  }
}

TEST_F(AIPerception, ARayThatMeetsOnlyTheNpcItselfOrNothingIsAClearView) {
  world();
  // An ally with no body of its own as the target: nothing on the line at all.
  AI* ghost = npc("Ghost", {0.f, 0.f, 20.f}, 0.f, [](AI& a) {
    // With its colliders off the ghost cannot be hit by the ray, so a ray that meets nothing has
    // to count as a clear view and not as a failed one.
    for (engine::Collider* c : a.gameObject().getComponentsInChildren<engine::Collider>(true)) c->setEnabled(false);
  });
  AI* enemy = npc("Enemy", {0.f, 0.f, 12.f}, 0.f, [&](AI& a) {
    a.factionNum = 2;
    // A part of its own body sticking out in front of its eye, on the sight line.
    engine::GameObject* gun = eng().createDetached("Gun", &a.transform());
    gun->transform().setLocalPosition({0.f, 1.6f, 0.8f});
    gun->addComponent<engine::BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
  });
  seconds(1.5);
  // These three fields belong together: the target NPC, its transform and its eye height. A hit
  // from another NPC sets the same three.
  enemy->TargetAIComponent = ghost;
  enemy->target = &ghost->transform();
  enemy->targetEyeHeight = ghost->eyeHeight;
  enemy->CanSeeTarget();
  EXPECT_TRUE(enemy->targetVisible) << "only its own gun and nothing else on the line";
  wall({0.f, 1.5f, 16.f}, {4.f, 3.f, 0.4f});
  eng().step(0);  // the wall joins the world
  enemy->CanSeeTarget();
  EXPECT_FALSE(enemy->targetVisible) << "a wall between them";
}

TEST_F(AIPerception, TheyHearAFightBehindCoverWhileTheirTargetAttacks) {
  world();
  wall({0.f, 1.5f, 20.f}, {6.f, 3.f, 0.4f});
  AI* a = npc("A", {0.f, 0.f, 16.f}, 0.f, [](AI& n) { n.factionNum = 2; });
  AI* b = npc("B", {0.f, 0.f, 24.f}, 180.f, [](AI& n) { n.factionNum = 1; });
  seconds(1.5);
  struct Case {
    float attackingFor;  // b's attackTime from now
    float listenRange;
    bool heard;
  } cases[] = {{2.f, 30.f, true}, {-1.f, 30.f, false}, {2.f, 5.f, false}};
  // A and B are 8 m apart with a wall between them, so the result rests on hearing. B counts as
  // attacking while its attackTime lies ahead, as in the first case. One second in the past is
  // silence, and a listen range of 5 m does not reach 8.
  for (const Case& c : cases) {
    // The alert from the first case lasts six seconds and would otherwise still be there when the
    // next ones are checked.
    a->heardTarget = false;
    a->timeout = 0.f;
    a->listenRange = c.listenRange;
    b->attackTime = static_cast<float>(eng().now()) + c.attackingFor;
    a->TargetAIComponent = b;
    a->target = &b->transform();
    a->targetEyeHeight = b->eyeHeight;
    a->CanSeeTarget();
    EXPECT_FALSE(a->targetVisible);
    EXPECT_EQ(a->heardTarget, c.heard) << c.attackingFor << " " << c.listenRange;
    if (c.heard) {
      EXPECT_NEAR(a->timeout, eng().now() + 6.0, 1e-3);
    }
  }
}

TEST_F(AIPerception, AnAllyTurnsOnThePlayerOnlyBelowSixtyFivePercentAndNeverIgnoringFriendlyFire) {
  world();
  struct Case {
    bool ignoreFriendlyFire;
    bool turnedAfter[3];  // after hits of 30, 10, 10 on 100 hit points (70 and 60 left)
  } cases[] = {{false, {false, false, true}}, {true, {false, false, false}}};
  float x = -6.f;
  for (const Case& c : cases) {
    AI* ally = npc("Ally", {x, 0.f, 10.f}, 180.f, [&](AI& a) { a.ignoreFriendlyFire = c.ignoreFriendlyFire; });
    x += 12.f;
    seconds(1.2);
    auto* hp = ally->getComponent<kit::CharacterDamage>();
    const float hits[] = {30.f, 10.f, 10.f};
    // The share that counts is the one before the hit. The three hits find 100, 70 and 60 points,
    // so the second does not turn the ally although it leaves 60, and the third does.
    for (int i = 0; i < 3; ++i) {
      hp->applyDamage(hits[i], rig.body, false, nullptr);
      EXPECT_EQ(ally->playerAttacked, c.turnedAfter[i]) << "hit " << i << " ignore " << c.ignoreFriendlyFire;
      EXPECT_EQ(ally->damaged, c.turnedAfter[i]);
      EXPECT_FLOAT_EQ(ally->attackedTime, static_cast<float>(eng().now())) << "every hit is noted";
    }
    if (c.turnedAfter[2]) {
      EXPECT_EQ(ally->target.get(), playerT());
      EXPECT_FLOAT_EQ(ally->targetEyeHeight, 0.25f * rig.mover->height);
      seconds(1.0);
      EXPECT_TRUE(ally->targetVisible) << "an ally turned by the player sees him as a target";
    }
  }
}

TEST_F(AIPerception, AnExplosionOrAnUnknownAttackerTurnsNoOne) {
  world();
  AI* ally = npc("Ally", {0.f, 0.f, 10.f}, 180.f);
  auto* hp = ally->getComponent<kit::CharacterDamage>();
  // This first hit brings the ally down to 50 points, below 65 percent. The two that follow can
  // therefore not be forgiven for its good health, only for being an explosion or having no
  // attacker.
  hp->applyDamage(50.f, nullptr, false, nullptr);
  hp->applyDamage(10.f, rig.body, true, nullptr);
  hp->applyDamage(10.f, nullptr, false, nullptr);
  EXPECT_FALSE(ally->damaged);
  EXPECT_FALSE(ally->playerAttacked);
  EXPECT_FLOAT_EQ(hp->hitPoints, 30.f);
}

TEST_F(AIPerception, AnNpcTurnsOnOnlyItsFirstAttacker) {
  world();
  AI* victim = npc("Victim", {0.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 2; });
  AI* first = npc("First", {8.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 3; });
  AI* second = npc("Second", {-8.f, 0.f, 10.f}, 0.f, [](AI& a) { a.factionNum = 1; });
  AI* friendOf = npc("Friend", {0.f, 0.f, 18.f}, 0.f, [](AI& a) { a.factionNum = 2; });
  auto* hp = victim->getComponent<kit::CharacterDamage>();
  // A hit without an attacker lowers the victim to 60 points, so its health does not hold it back
  // when an attacker is known.
  hp->applyDamage(40.f, nullptr, false, nullptr);
  hp->applyDamage(5.f, &friendOf->gameObject(), false, nullptr);
  EXPECT_FALSE(victim->damaged) << "its own faction does not turn it";
  hp->applyDamage(10.f, &first->gameObject(), false, nullptr);
  ASSERT_TRUE(victim->damaged);
  EXPECT_EQ(victim->TargetAIComponent.get(), first);
  EXPECT_EQ(victim->target.get(), &first->transform());
  EXPECT_FLOAT_EQ(victim->targetEyeHeight, first->eyeHeight);
  // The second attacker is an enemy too, so it would be taken as the target if damaged were not
  // already set.
  hp->applyDamage(10.f, &second->gameObject(), false, nullptr);
  EXPECT_EQ(victim->TargetAIComponent.get(), first) << "damaged: the next attacker leaves its target alone";
}

}  // namespace
