// AI: its fields and defaults, the activation set-up, the start (registration, the spawn-chance
// draw) and SpawnNPC's choice of loop.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "tests/support/NpcWorld.h"

namespace {

using engine::Json;
using engine::Vec3;
using game::AI;

// Checks an AI before activation, after activation and after its first frames, using NpcWorld as
// it is.
class AISetup : public krv::test::NpcWorld {};

TEST_F(AISetup, EveryFieldStartsAtItsDefault) {
  // This AI belongs to no object and is not activated, so the values are the bare defaults.
  // Activation changes some of them: attackedTime goes from 0 to -16 and searchMask is filled in.
  const AI fresh;
  const struct {
    const char* name;
    Json value;
  } defaults[] = {
      {"spawned", false},          {"randomSpawnChance", 1.0},  {"runSpeed", 6.0},
      {"walkSpeed", 1.0},          {"speedAmt", 1.0},           {"lastRunTime", 0.0},
      {"idleYaw", 0.0},            {"movingYaw", 0.0},          {"yawAmt", 0.0},
      {"factionNum", 1},           {"ignoreFriendlyFire", false}, {"playerAttacked", false},
      {"attackedTime", 0.0},       {"collisionState", false},   {"huntPlayer", false},
      {"patrolOnce", false},       {"walkOnPatrol", true},      {"firstWaypoint", 1},
      {"standWatch", false},       {"followPlayer", false},     {"followOnUse", false},
      {"leadPlayer", false},       {"orderedMove", false},      {"animInit", false},
      {"animInitialized", false},  {"commandedTime", 0.0},      {"talkedTime", 0.0},
      {"countBackwards", false},   {"pickNextDestDist", 2.5},   {"spawnTime", 0.0},
      {"vocalVol", 0.7},           {"jokeActivate", 33},        {"jokePlaying", 0.0},
      {"jokeCount", 0},            {"cancelAttackTaunt", false}, {"lastTauntTime", 0.0},
      {"tauntDelay", 2.0},         {"tauntChance", 0.5},        {"tauntVol", 0.7},
      {"alertVol", 0.7},           {"alertTaunt", false},       {"footStepVol", 0.5},
      {"walkStepTime", 1.0},       {"runStepTime", 1.0},        {"stepInterval", 0.0},
      {"shootRange", 15.0},        {"attackRange", 30.0},       {"listenRange", 30.0},
      {"shotDuration", 0.0},       {"attackRangeAmt", 30.0},    {"sneakRangeMod", 0.4},
      {"shootAngle", 3.0},         {"delayShootTime", 0.35},    {"eyeHeight", 0.4},
      {"drawDebugGizmos", false},  {"targetVisible", false},    {"attackTime", -16.0},
      {"attackFinished", true},    {"turning", false},          {"cancelRotate", false},
      {"followed", false},         {"sightBlocked", false},     {"playerIsBehind", false},
      {"targetEyeHeight", 0.0},    {"pursueTarget", false},     {"timeout", 0.0},
      {"heardPlayer", false},      {"heardTarget", false},      {"damaged", false},
      {"searchMask", 0},
  };
  for (const auto& d : defaults) {
    // An unknown name gives a null value. Stopping there names the field, where the comparisons
    // below would fail less clearly.
    const Json got = field(fresh, d.name);
    ASSERT_FALSE(got.is_null()) << d.name << " is not a field of AI";
    // A default written with a decimal point is compared with a small tolerance, because a float
    // 0.7 read as a double is off by about 1e-8. Whole numbers, flags and counts must match
    // exactly.
    if (d.value.is_number_float()) EXPECT_NEAR(got.get<double>(), d.value.get<double>(), 1e-6) << d.name;
    else EXPECT_EQ(got, d.value) << d.name;
  }
}

TEST_F(AISetup, ActivationSetsUpTheNpcFromTheSceneAndTheCamera) {
  world();
  AI* ai = npc("Guard", {0.f, 0.f, 10.f}, 0.f, [](AI& a) { a.attackRange = 12.f; });
  EXPECT_EQ(ai->searchMask, 1059841u);
  // A hit widens the range for six seconds. At time 1 a value of -16 is 17 seconds ago, while 0
  // would be one second ago and make a fresh NPC look as if it had just been hit.
  EXPECT_FLOAT_EQ(ai->attackedTime, -16.f);
  EXPECT_FLOAT_EQ(ai->attackRangeAmt, 12.f);
  EXPECT_EQ(ai->playerObj.get(), rig.body);
  EXPECT_EQ(ai->playerTransform.get(), &rig.body->transform());
  EXPECT_EQ(ai->playerWalker.get(), rig.walker);
  EXPECT_EQ(ai->weaponSet.get(), rig.weapons);
  // No model node was given, so the NPC's own transform takes its place.
  EXPECT_EQ(ai->objectWithAnims.get(), &ai->transform());
  EXPECT_NE(ai->AnimatorComponent.get(), nullptr);
  EXPECT_EQ(ai->colliders.size(), 2u) << "the head and the body";
  EXPECT_FLOAT_EQ(ai->agent->acceleration, 60.f);
  ASSERT_NE(ai->vocalFx.get(), nullptr);
  EXPECT_FLOAT_EQ(ai->vocalFx->volume, 0.7f);
  EXPECT_FLOAT_EQ(ai->vocalFx->maxDistance, 10.f);
  EXPECT_EQ(ai->vocalFx->rolloffMode, engine::audio::RolloffMode::Linear);
  EXPECT_FALSE(ai->vocalFx->playOnAwake);
  // Everything above holds as soon as npc returns. Registration belongs to the start, which comes
  // with the first frame.
  frames(1);
  EXPECT_TRUE(registry->registered(*ai)) << "registered when it starts";
  EXPECT_EQ(ai->NPCMgrObj.get(), &registry->gameObject());
}

TEST_F(AISetup, TheSpawnChanceKeepsOrRemovesTheNpc) {
  world();
  // The two ends of the range make the random draw certain: 1 keeps the NPC and 0 removes it.
  for (float chance : {1.f, 0.f}) {
    AI* ai = npc("Maybe", {0.f, 0.f, 10.f}, 0.f, [&](AI& a) { a.randomSpawnChance = chance; });
    // The Ref can still be asked after the object is destroyed. The registry is asked about ai
    // before the second frame, because the pointer must not be used once the object may be gone.
    engine::Ref<engine::GameObject> go = &ai->gameObject();
    frames(1);
    EXPECT_EQ(registry->registered(*ai), chance == 1.f) << chance;
    frames(1);
    EXPECT_EQ(static_cast<bool>(go), chance == 1.f) << "chance " << chance;
  }
}

TEST_F(AISetup, AHunterIsAnEnemyThatSeesAcrossTheMap) {
  world();
  AI* ai = npc("Hunter", {0.f, 0.f, 20.f}, 0.f, [](AI& a) {
    a.huntPlayer = true;
    a.factionNum = 1;
    a.attackRange = 10.f;
  });
  // The configured faction 1 is overwritten, since a hunter has to be an enemy of the player.
  EXPECT_EQ(ai->factionNum, 2);
  EXPECT_FLOAT_EQ(ai->attackRange, 2048.f);
  // Activation copies attackRange into attackRangeAmt before the hunter's 2048 is set, so the
  // order of the two steps leaves 10 here.
  EXPECT_FLOAT_EQ(ai->attackRangeAmt, 10.f) << "the effective range is left as the activation set it";
  EXPECT_EQ(ai->target.get(), &rig.body->transform());
  EXPECT_FLOAT_EQ(ai->targetEyeHeight, 0.25f * rig.mover->height);
}

TEST_F(AISetup, TheModelYawRoutineRunsOnlyForASeparateModelNode) {
  world();
  // Without a model node the animated object is the NPC's own transform. If the routine ran for
  // it, the idle yaw of 40 would turn the whole NPC.
  AI* plain = npc("Plain", {-4.f, 0.f, 10.f}, 0.f, [](AI& a) { a.idleYaw = 40.f; });
  AI* modelled = npc("Modelled", {4.f, 0.f, 10.f}, 0.f, [&](AI& a) {
    engine::GameObject* model = eng().createDetached("Model", &a.transform());
    a.objectWithAnims = &model->transform();
    a.idleYaw = 40.f;
  });
  seconds(0.5);
  EXPECT_NEAR(modelled->objectWithAnims->localEulerAngles().y, 40.f, 0.5f);
  EXPECT_NEAR(plain->transform().eulerAngles().y, 0.f, 0.5f) << "the NPC itself is not given the idle yaw";
}

TEST_F(AISetup, StandWatchWithAWaypointGroupStandsWherePlaced) {
  world();
  kit::WaypointGroup* group = waypoints("Route", {{10.f, 0.f, 20.f}, {-10.f, 0.f, 20.f}});
  const Vec3 placed{5.f, 0.f, 25.f};
  AI* ai = npc("Post", placed, 0.f, [&](AI& a) {
    a.waypointGroup = group;
    a.standWatch = true;
  });
  seconds(3);
  // standWatch takes precedence over the group, so no waypoint is chosen and the NPC has no reason
  // to leave its spot.
  EXPECT_EQ(ai->currentWaypoint(), nullptr);
  EXPECT_LT(engine::math::distance(ai->transform().position(), placed), 0.3f);
}

TEST_F(AISetup, AFirstWaypointThatIsNotThereMeansStandingWatch) {
  world();
  kit::WaypointGroup* group = waypoints("Route", {{10.f, 0.f, 20.f}, {-10.f, 0.f, 20.f}});
  group->wayPoints.emplace_back(nullptr);  // slot 3 is empty
  // Number 3 is inside the group but its slot is empty, and 7 is past the end. Both must lead to
  // standing watch.
  for (int first : {3, 7}) {
    // Using the number as the x position keeps the two guards 4 m apart, as the first one stays
    // active while the second is checked.
    const Vec3 placed{static_cast<float>(first), 0.f, 30.f};
    AI* ai = npc("Guard", placed, 0.f, [&](AI& a) {
      a.waypointGroup = group;
      a.firstWaypoint = first;
    });
    seconds(2);
    EXPECT_EQ(ai->currentWaypoint(), nullptr) << first;
    EXPECT_LT(engine::math::distance(ai->transform().position(), placed), 0.3f) << first;
  }
}

TEST_F(AISetup, EachActivationAddsTwoAudioSourcesAndMakesTheSpotHome) {
  world();
  AI* ai = npc("Guard", {0.f, 0.f, 10.f});
  EXPECT_EQ(ai->gameObject().getComponents<engine::audio::AudioSource>().size(), 3u) << "the attack's own and two";
  seconds(1);
  ai->gameObject().setActive(false);
  // The NPC is moved while it is inactive, and the next activation takes its position then as the
  // new home. If the old home were kept, it would walk back towards (0, 10).
  ai->transform().setPosition({6.f, 0.f, 14.f});
  ai->gameObject().setActive(true);
  // The two new sources are added to the three already there, and the earlier ones are not reused.
  EXPECT_EQ(ai->gameObject().getComponents<engine::audio::AudioSource>().size(), 5u);
  EXPECT_EQ(ai->homePosition(), Vec3(6.f, 0.f, 14.f));
  seconds(2);
  EXPECT_LT(engine::math::distance(ai->transform().position(), {6.f, 0.f, 14.f}), 0.3f) << "it stays at its new home";
}

TEST_F(AISetup, AnNpcOffTheMeshSaysSoAndStandsInert) {
  world();
  // Placed 20 m above the ground, it finds no navigation mesh within reach.
  AI* ai = npc("Lost", {0.f, 20.f, 10.f});
  EXPECT_TRUE(logHas(AI::kOffMeshLine));
  EXPECT_EQ(std::string(AI::kOffMeshLine),
            "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
            "navmesh.");
  // The shot is about 22 m away, inside the default listen range of 30 m, so an NPC with running
  // routines could hear it. The exact position below also shows that nothing moved it.
  playerShoots();
  seconds(2);
  EXPECT_FALSE(ai->heardPlayer) << "no routine runs";
  EXPECT_EQ(ai->transform().position(), Vec3(0.f, 20.f, 10.f));
}

TEST_F(AISetup, InitializeAnimRaisesItsFlagOnceInALifetime) {
  AI ai;
  // The first call raises animInit and the second lowers it for good. animInitialized stays set
  // from the first call on, which is what keeps the flag from rising again.
  const bool expected[] = {true, false, false, false};
  for (bool e : expected) {
    ai.InitializeAnim();
    EXPECT_EQ(field(ai, "animInit").get<bool>(), e);
    EXPECT_TRUE(field(ai, "animInitialized").get<bool>());
  }
}

}  // namespace
