/*
 * Drives one NPC with routines that stand watch, patrol waypoints and attack. SpawnNPC picks the
 * first loop; the watch and patrol loops sense targets on each pass through commonPassStart and
 * CanSeeTarget, and await the attack loop, so they resume when it ends. The attack loop awaits the
 * shot sequence in the same way. They share their findings in fields such as target,
 * targetVisible, heardPlayer, heardTarget and timeout, while attackFinished holds off movement
 * during a shot. Separate routines turn the body, yaw the model and play footsteps.
 */
#include "game/npc/AI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/NpcAttack.h"
#include "kit/npc/NpcRegistry.h"
#include "kit/npc/NpcSpawner.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/PlayerCamera.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/WeaponSet.h"

namespace game {

KRV_REGISTER(AI, kit::Npc)

void AI::reflect(engine::TypeBuilder<AI>& t) {
  t.field("playerTransform", &AI::playerTransform)
      .field("NPCMgrObj", &AI::NPCMgrObj)
      .field("colliders", &AI::colliders)
      .field("collisionState", &AI::collisionState)
      .field("AnimatorComponent", &AI::AnimatorComponent)
      .field("objectWithAnims", &AI::objectWithAnims)
      .field("randomSpawnChance", &AI::randomSpawnChance)
      .field("runSpeed", &AI::runSpeed)
      .field("walkSpeed", &AI::walkSpeed)
      .field("speedAmt", &AI::speedAmt)
      .field("lastRunTime", &AI::lastRunTime)
      .field("idleYaw", &AI::idleYaw)
      .field("movingYaw", &AI::movingYaw)
      .field("yawAmt", &AI::yawAmt)
      .field("myTransform", &AI::myTransform)
      .field("upVec", &AI::upVec)
      .field("patrolOnce", &AI::patrolOnce)
      .field("curWayPoint", &AI::curWayPoint)
      .field("animInit", &AI::animInit)
      .field("animInitialized", &AI::animInitialized)
      .field("commandedTime", &AI::commandedTime)
      .field("talkedTime", &AI::talkedTime)
      .field("countBackwards", &AI::countBackwards)
      .field("startPosition", &AI::startPosition)
      .field("spawnTime", &AI::spawnTime)
      .field("vocalVol", &AI::vocalVol)
      .field("stayFx1", &AI::stayFx1)
      .field("stayFx2", &AI::stayFx2)
      .field("followFx1", &AI::followFx1)
      .field("followFx2", &AI::followFx2)
      .field("jokeFx", &AI::jokeFx)
      .field("jokeFx2", &AI::jokeFx2)
      .field("jokeActivate", &AI::jokeActivate)
      .field("jokePlaying", &AI::jokePlaying)
      .field("jokeCount", &AI::jokeCount)
      .field("tauntSnds", &AI::tauntSnds)
      .field("cancelAttackTaunt", &AI::cancelAttackTaunt)
      .field("lastTauntTime", &AI::lastTauntTime)
      .field("tauntDelay", &AI::tauntDelay)
      .field("tauntChance", &AI::tauntChance)
      .field("tauntVol", &AI::tauntVol)
      .field("alertSnds", &AI::alertSnds)
      .field("alertVol", &AI::alertVol)
      .field("alertTaunt", &AI::alertTaunt)
      .field("footstepsFx", &AI::footstepsFx)
      .field("footSteps", &AI::footSteps)
      .field("footStepVol", &AI::footStepVol)
      .field("walkStepTime", &AI::walkStepTime)
      .field("runStepTime", &AI::runStepTime)
      .field("stepInterval", &AI::stepInterval)
      .field("shootRange", &AI::shootRange)
      .field("attackRange", &AI::attackRange)
      .field("listenRange", &AI::listenRange)
      .field("shotDuration", &AI::shotDuration)
      .field("attackRangeAmt", &AI::attackRangeAmt)
      .field("shootAngle", &AI::shootAngle)
      .field("delayShootTime", &AI::delayShootTime)
      .field("drawDebugGizmos", &AI::drawDebugGizmos)
      .field("targetVisible", &AI::targetVisible)
      .field("targetPos", &AI::targetPos)
      .field("attackTime", &AI::attackTime)
      .field("attackFinished", &AI::attackFinished)
      .field("turning", &AI::turning)
      .field("targetDistance", &AI::targetDistance)
      .field("targetDirection", &AI::targetDirection)
      .field("sightBlocked", &AI::sightBlocked)
      .field("pursueTarget", &AI::pursueTarget)
      .field("timeout", &AI::timeout)
      .field("heardTarget", &AI::heardTarget)
      .shared("sightRays", &Shared::sightRays)
      .op("InitializeAnim", &AI::InitializeAnim)
      .op("ChangeFaction", &AI::ChangeFaction)
      .op("StandWatch", &AI::StandWatch)
      .op("Patrol", &AI::Patrol)
      .op("AttackTarget", &AI::AttackTarget)
      .op("Shoot", &AI::Shoot)
      .op("UpdateModelYaw", &AI::UpdateModelYaw)
      .op("PlayFootSteps", &AI::PlayFootSteps);
}

namespace {
namespace m = engine::math;
using engine::Vec3;

constexpr float kAlertSeconds = 6.f;        // an alert (heard, seen, hit) lasts this long
constexpr float kBlindStart = 1.f;          // seconds after SpawnNPC in which the NPC sees nothing
constexpr float kHearAfterCarry = 2.5f;     // seconds after the player let go of a carried object
constexpr float kHearShot = 2.f;            // a shot is heard this long after the weapon began firing
constexpr float kLeaning = 0.1f;            // lean amount beyond which the player counts as leaning
constexpr float kLeanNear = 2.f;            // metres: nearer than this the body, not the lean, is aimed at
// This is the cosine of about 117 degrees, so the player counts as behind when he is further than
// that from the facing direction.
constexpr float kBehindDot = -0.45f;        // facing·direction below this: the player is behind
constexpr float kPassWait = 0.3f;           // seconds between two passes of a loop
constexpr float kChestShare = 0.25f;        // the player's chest: this share of his capsule up
constexpr float kFollowWalkAfter = 2.f;     // seconds a follower keeps running once it started
constexpr float kCommandGap = 0.5f;         // seconds between two accepted follow/stay commands
constexpr float kJokeGap = 0.5f;            // seconds: a quicker use press counts towards a joke
constexpr float kYawSpeed = 180.f;          // degrees per second of the model node's yaw
}  // namespace

float AI::now() const { return static_cast<float>(engine().now()); }

// ---- what the target is ----

engine::Transform* AI::leanTransform() const {
  // Null without a walker or lean object; targetIsLean is then false.
  const kit::PlayerWalker* w = playerWalker.get();
  return w && w->leanObject ? &w->leanObject->transform() : nullptr;
}

engine::Collider* AI::leanCollider() const {
  const kit::PlayerWalker* w = playerWalker.get();
  return w ? w->leanCollider.get() : nullptr;
}

// Testing target first matters: if target and playerTransform were both null, the two pointers
// would compare equal.
bool AI::targetIsPlayer() const { return target && target.get() == playerTransform.get(); }
bool AI::targetIsLean() const { return target && target.get() == leanTransform(); }
AI* AI::targetAI() const { return dynamic_cast<AI*>(TargetAIComponent.get()); }
bool AI::targetAIEnabled() const { return TargetAIComponent && TargetAIComponent->isActiveAndEnabled(); }

// targetEyeHeight belongs to the current target: chest height for the player, 0 for the lean
// object. Code that changes the target between these two must change the height with it, or the
// aim point is off.
Vec3 AI::aimPointOf(const engine::Transform& t) const { return t.position() + t.up() * targetEyeHeight; }

// ---- set-up ----

engine::audio::AudioSource* AI::addVoiceSource(float volume) {
  auto* s = gameObject().addComponent<engine::audio::AudioSource>();
  s->playOnAwake = false;
  s->spatialBlend = 1.f;
  s->volume = volume;
  s->pitch = 1.f;
  s->dopplerLevel = 0.f;
  s->bypassEffects = true;
  s->bypassListenerEffects = true;
  s->bypassReverbZones = true;
  s->maxDistance = 10.f;
  s->rolloffMode = engine::audio::RolloffMode::Linear;
  return s;
}

void AI::findPlayer() {
  const kit::PlayerCamera* control = kit::PlayerCamera::main(engine());
  engine::GameObject* player = control ? control->playerObj.get() : nullptr;
  // Without a camera or player object the fields keep their old values; commonPassStart tries
  // again as long as playerObj is empty.
  if (!player) return;
  playerObj = player;
  playerTransform = &player->transform();
  playerWalker = player->getComponent<kit::PlayerWalker>();
  // The camera takes the player's weapon object when it starts; an NPC woken before that finds
  // the same object on the player.
  engine::GameObject* weapons = control->weaponObj.get();
  if (!weapons)
    if (const kit::Player* p = player->getComponent<kit::Player>()) weapons = p->weaponObj.get();
  // With no weapon set the NPC can still see the player but cannot hear his shots, since
  // CanSeeTarget needs the current weapon for that.
  weaponSet = weapons ? weapons->getComponentInChildren<kit::WeaponSet>(true) : nullptr;
}

void AI::onEnable() {
  hits.reserve(32);  // room kept so a crowded sight line allocates nothing
  myTransform = &transform();
  upVec = m::up();
  startPosition = transform().position();
  timeout = 0.f;
  // Far enough back that no alert is running at time 0: -16 + 6 = -10 has already passed.
  attackedTime = -16.f;
  // Two joke lengths before time 0, so that jokePlayingNow starts out false: with a 3-second joke,
  // 0 - (-6) = 6 is more than 3.
  if (jokeFx) jokePlaying = -2.f * static_cast<float>(jokeFx->length());
  collisionState = false;
  footstepsFx = addVoiceSource(footStepVol);
  vocalFx = addVoiceSource(vocalVol);
  searchMask = kSearchMask;
  if (!objectWithAnims) objectWithAnims = &transform();
  AnimatorComponent = objectWithAnims->gameObject().getComponent<engine::Animator>();
  findPlayer();
  npcAttack = getComponent<kit::NpcAttack>();
  characterDamage_ = getComponent<kit::CharacterDamage>();
  agent = getComponent<engine::NavMeshAgent>();
  if (agent) {
    agent->speed = runSpeed;
    agent->acceleration = 60.f;
  }
  // The list is rebuilt on each activation, so it holds no duplicates. Inactive children are
  // included, so that their colliders are ignored against the player's capsule too.
  colliders.clear();
  for (engine::Collider* c : gameObject().getComponentsInChildren<engine::Collider>(true)) colliders.emplace_back(c);
  attackRangeAmt = attackRange;
  setAnimState(0);
  // With spawned set, no loop starts here; SpawnNPC has to be called from elsewhere.
  if (!spawned) SpawnNPC();
}

void AI::start() {
  NPCMgrObj = engine().find("NPC Manager");
  npcRegistry = NPCMgrObj ? NPCMgrObj->getComponent<kit::NpcRegistry>() : nullptr;
  if (npcRegistry) npcRegistry->add(*this);
  // The camera's player again; an NPC woken while the player sat in the vehicle gets him here
  // (or at a later pass) with his walker and weapons, not only his object.
  findPlayer();
  // randomSpawnChance is the share of NPCs that stay: at 0.25, a roll of 0.6 removes this one and
  // a roll of 0.1 keeps it.
  if (engine().random().value() > randomSpawnChance) {
    // The NPC was registered just above, so it has to be taken out again before it is destroyed.
    if (npcRegistry) npcRegistry->forget(*this);
    // Gone at the end of the frame; until then it does nothing more.
    stopAllRoutines();
    if (agent) agent->stop();
    setEnabled(false);
    engine().destroy(&gameObject());
  }
}

void AI::onDisable() {
  // Deactivation stops every routine, the turn and the shot sequence with them: nothing is left
  // half done for the next activation.
  turning = false;
  // If this stayed false, TravelToPoint and the next shot would be refused after reactivation,
  // because the routine that sets it back is gone.
  attackFinished = true;
}

void AI::SpawnNPC() {
  // This may be called again at any time to start afresh. Stopping the routines can cut a turn or
  // shot short before it resets its flag, so both flags are reset by hand.
  stopAllRoutines();
  turning = false;
  attackFinished = true;
  // An NPC that is off the navigation mesh gets no loop, no footsteps and no model yaw until
  // SpawnNPC is called again.
  if (!agent || !agent->isOnNavMesh()) {
    log(kOffMeshLine);
    return;
  }
  // Starts the one-second period in which CanSeeTarget does nothing.
  spawnTime = now();
  PlayFootSteps();
  // The yaw routine overwrites a local rotation every frame. On the NPC's own transform it would
  // undo the turns made by turnRoutine, so it runs only for a separate model node.
  if (objectWithAnims && objectWithAnims.get() != &transform()) UpdateModelYaw();

  if (huntPlayer) {
    factionNum = 2;
    // The target must be set before AttackTarget, because the attack loop ends at once without
    // one.
    target = playerTransform;
    targetEyeHeight = kChestShare * playerCapsuleHeight();
    attackRange = 2048.f;
    if (target) lastVisibleTargetPosition = aimPointOf(*target);
    AttackTarget();
    speedAmt = runSpeed;
    if (playerTransform) TravelToPoint(playerTransform->position());
    return;
  }
  kit::WaypointGroup* group = waypointGroup.get();
  // firstWaypoint counts from 1, so 1 means group entry 0. With standWatch set, no group or a
  // value below 1, the NPC stands watch at startPosition instead.
  engine::Transform* first = !standWatch && group && firstWaypoint >= 1 ? group->at(firstWaypoint - 1) : nullptr;
  if (first) {
    curWayPoint = first;
    speedAmt = runSpeed;
    startPosition = first->position();
    TravelToPoint(first->position());
    Patrol();
    return;
  }
  TravelToPoint(startPosition);
  StandWatch();
}

void AI::InitializeAnim() {
  // The first call sets animInit and later calls clear it, as animInitialized stays set. While
  // animInit is true the watch and attack loops wait one frame instead of 0.3 seconds, which gives
  // a quick second pass after the NPC first starts to move.
  if (animInit || animInitialized) {
    animInit = false;
  } else {
    animInit = true;
    animInitialized = true;
  }
}

void AI::ChangeFaction(int factionChange) {
  // The old target was chosen for the old faction. An attack loop that is running ends when it
  // next finds the target empty.
  target = nullptr;
  factionNum = factionChange;
}

void AI::setAnimState(int state) {
  // The states used here are 0 for standing, 1 for walking, 2 for running and 3 for attacking.
  if (AnimatorComponent) AnimatorComponent->setInteger("AnimState", state);
}

// ---- perception ----

void AI::CanSeeTarget() {
  // The result is left in targetVisible and the heard flags. The steps build on each other: drop a
  // dead target, let a heard or hunted player become the target, choose between his body and the
  // lean object, check the range, and only then cast the ray.
  const float t = now();
  if (t - spawnTime < kBlindStart) return;

  // A target that was switched off is dropped together with its component and the heard flag, so
  // the attack loop finds nothing left to chase and ends.
  if ((TargetAIComponent && !TargetAIComponent->isActiveAndEnabled()) ||
      (target && !target->gameObject().activeInHierarchy())) {
    target = nullptr;
    TargetAIComponent = nullptr;
    targetVisible = false;
    heardTarget = false;
    return;
  }

  kit::PlayerWalker* walker = playerWalker.get();
  engine::CharacterMover* capsule = walker ? walker->bodyCapsule.get() : nullptr;
  engine::Transform* lean = leanTransform();
  // Faction 1 takes no notice of the player here unless playerAttacked is set.
  if ((factionNum != 1 || playerAttacked) && capsule && playerTransform) {
    // A capsule 2 high puts the chest 0.5 above the player's position.
    const float chestHeight = kChestShare * capsule->height;
    const Vec3 chest = playerTransform->position() + upVec * chestHeight;
    const float d = m::distance(eyePoint(), chest);
    bool goOn = true;
    if (huntPlayer) {
      targetEyeHeight = chestHeight;
      target = playerTransform;
    } else if (!heardPlayer) {
      kit::WeaponSet* set = weaponSet.get();
      kit::Weapon* weapon = set ? set->current() : nullptr;
      // A noise can draw an NPC that has no target or is already after the player; one that is
      // busy with another target is not distracted.
      const bool targetOpen = !target || targetIsPlayer() || targetIsLean();
      if (t - walker->carryReleaseTime > kHearAfterCarry && d < listenRange && targetOpen && weapon) {
        currentWeapon_ = weapon;
        // At t = 10, a shot begun at 8.5 is heard and one begun at 7.9 is not. Silent shots are
        // never heard.
        if (t - weapon->shootStartTime < kHearShot && !weapon->silentShots) {
          if (targetIsLean()) {
            targetEyeHeight = 0.f;
            pursueTarget = true;
          } else {
            targetEyeHeight = chestHeight;
            target = playerTransform;
          }
          timeout = t + kAlertSeconds;
          heardPlayer = true;
          goOn = false;
        }
      }
    }
    // A newly heard shot ends this call; the sight test follows on the next one, with the new
    // target in place.
    if (!goOn) return;
    if (d < attackRangeAmt) {
      const bool leaning = std::abs(walker->leanAmount) > kLeaning;
      // Beyond 2 metres an alerted NPC aims at the lean object of a leaning player. The height
      // becomes 0 because that object's own position is the aim point.
      if (d > kLeanNear && leaning && lean && targetIsPlayer() && (attackedTime + kAlertSeconds > t || heardPlayer)) {
        targetEyeHeight = 0.f;
        target = lean;
      }
      // This is the way back to the body, once the player is near or upright. Its condition
      // excludes the one above, so the two cannot undo each other within one call.
      if ((d < kLeanNear || !leaning) && targetIsLean()) {
        targetEyeHeight = chestHeight;
        target = playerTransform;
      }
    }
  }

  const bool targetOk = targetIsPlayer() || targetIsLean() || (targetAIEnabled() && target);
  if (!targetOk) {
    targetVisible = false;
    return;
  }

  const Vec3 E = eyePoint();
  const Vec3 A = aimPointOf(*target);
  targetPos = A;
  targetDistance = m::distance(A, E);
  targetDirection = m::normalized(A - E);
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }

  // The ray ends at the aim point, so obstacles behind the target do not count.
  engine::Physics::rayCastAll(engine(), hits, E, targetDirection, targetDistance, searchMask);
  ++shared().sightRays;
  sightBlocked = false;

  // An NPC that is not alarmed misses a player behind its back. A running timeout, a recent
  // attack, a heard shot or a sprinting player each cancel this, and the ray result then decides.
  if (!huntPlayer && timeout < t && t > attackedTime + kAlertSeconds && targetIsPlayer() && !heardPlayer &&
      !(walker && walker->sprinting) && glm::dot(targetDirection, transform().forward()) < kBehindDot) {
    sightBlocked = true;
    playerIsBehind = true;
    targetVisible = false;
    return;
  }

  playerIsBehind = false;
  // The world gives the hits in its own order, not by distance: walked as given, a target behind
  // a wall would be seen through it whenever the tree happened to list the target first.
  std::sort(hits.begin(), hits.end(), [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
    return a.distance < b.distance;
  });
  const engine::Collider* leanBody = leanCollider();
  bool blocked = false;
  // The nearest foreign object decides: the NPC's own colliders are passed over, the target ends
  // the walk with a clear view, and anything else blocks it. With its own collider at 0.2, a wall
  // at 3 and the player at 5, the walk stops at the wall. No hits at all also counts as a clear
  // view.
  for (const engine::RaycastHit& h : hits) {
    engine::Transform& at = h.transform();
    const bool onTarget = at.isChildOf(*target);
    const bool onSelf = at.isChildOf(transform());
    if (!onTarget && !onSelf) {
      blocked = true;
      break;
    }
    // For faction 1 the player's body blocks the view even when he is the target, unless
    // playerAttacked is set. The null test keeps a hit without a collider from matching a missing
    // capsule.
    if (factionNum == 1 && !playerAttacked && h.collider &&
        (h.collider == static_cast<const engine::Collider*>(capsule) || h.collider == leanBody)) {
      blocked = true;
      break;
    }
    if (onTarget) break;
  }

  if (!blocked) {
    // True only while the visible target is the lean object; the attack loop and the turn then
    // follow that object's position.
    pursueTarget = targetIsLean();
    targetVisible = true;
    return;
  }
  // A hidden target NPC can still be heard. shotSequence sets attackTime 2 seconds ahead, so a
  // shot within that time and inside listenRange renews the alert.
  if (AI* other = targetAI(); other && !huntPlayer && other->attackTime > t &&
                              m::distance(transform().position(), other->transform().position()) < listenRange) {
    timeout = t + kAlertSeconds;
    heardTarget = true;
  }
  targetVisible = false;
}

void AI::SearchTarget() {
  if (!attackFinished) return;
  if (targetIsPlayer() || targetIsLean() || targetAIEnabled()) {
    if (huntPlayer) return;
    speedAmt = runSpeed;
    // One of the two is set here: the player and lean tests need target, and the remaining test
    // needs TargetAIComponent.
    const engine::Transform* where = target ? target.get() : &TargetAIComponent->transform();
    TravelToPoint(where->position());
    return;
  }
  // With nobody left to search for, a zero timeout lets the attack loop give up as soon as it
  // compares the times.
  timeout = 0.f;
  damaged = false;
}

// ---- shared steps of the loops ----

void AI::commonPassStart() {
  const float t = now();
  // For 6 seconds after attackedTime the range is six times as long: 20 becomes 120. CanSeeTarget
  // reads the result, so this must come first.
  attackRangeAmt = attackedTime + kAlertSeconds > t ? 6.f * attackRange : attackRange;
  if (!playerObj) findPlayer();
  const kit::PlayerWalker* walker = playerWalker.get();
  engine::CharacterMover* capsule = walker ? walker->bodyCapsule.get() : nullptr;
  // Runs once per activation, on the first pass that finds an active player with a capsule, so
  // that the two do not push each other.
  if (playerObj && playerObj->activeInHierarchy() && !collisionState && capsule) {
    for (const engine::Ref<engine::Collider>& c : colliders)
      if (c) engine::Physics::ignoreCollision(engine(), *c, *capsule);
    collisionState = true;
  }
  CanSeeTarget();
}

void AI::stopNPC() {
  speedAmt = 0.f;
  if (agent) agent->stop();
  SetSpeed(0.f);
  if (attackFinished && attackTime < now()) setAnimState(0);
}

void AI::followThePlayer() {
  if (!playerTransform) return;
  const Vec3 to = playerTransform->position();
  const float d = m::distance(transform().position(), to);
  // Two distances keep the follower from switching gait all the time. With pickNextDestDist at 2.5
  // it stops within 2.5 and runs beyond 5; in between it keeps its current speed until 2 seconds
  // have passed since it last had to run, then walks.
  if (d <= pickNextDestDist) {
    stopNPC();
    return;
  }
  if (d > 2.f * pickNextDestDist) {
    speedAmt = runSpeed;
    lastRunTime = now();
  } else if (now() - lastRunTime > kFollowWalkAfter) {
    speedAmt = walkSpeed;
  }
  TravelToPoint(to);
}

void AI::speakFrom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips, float volume) {
  engine::audio::AudioSource* voice = vocalFx.get();
  if (!voice || clips.empty()) return;
  voice->volume = volume;
  // A slight change of pitch keeps repeated lines from sounding the same.
  voice->pitch = engine().random().range(0.94f, 1.f);
  voice->spatialBlend = 1.f;
  // This relies on the integer range leaving out its upper end: 3 clips give index 0, 1 or 2.
  const auto& clip = clips[static_cast<size_t>(engine().random().range(0, static_cast<int>(clips.size())))];
  if (!clip || !voice->isActiveAndEnabled()) return;  // an empty slot in the list says nothing
  voice->clip = clip;
  voice->play();
}

void AI::voiceLine(const std::shared_ptr<engine::AudioClip>& first, const std::shared_ptr<engine::AudioClip>& second) {
  speak(engine().random().value() > 0.5f ? first : second);
}

bool AI::jokePlayingNow(float t) const { return jokeFx && t - jokePlaying <= static_cast<float>(jokeFx->length()); }

// ---- the loops ----

void AI::StandWatch() { startRoutine(standWatchLoop(), "StandWatch"); }
void AI::Patrol() { startRoutine(patrolLoop(), "Patrol"); }
void AI::AttackTarget() { startRoutine(attackLoop(), "AttackTarget"); }
void AI::Shoot() { startRoutine(shotSequence(), "Shoot"); }

engine::Routine AI::standWatchLoop() {
  for (;;) {
    if (huntPlayer) {
      // With huntPlayer set, SpawnNPC goes to the attack loop instead of a watch, so this loop has
      // to leave right after the call.
      SpawnNPC();
      co_return;
    }
    commonPassStart();
    if ((target && targetVisible) || heardPlayer || heardTarget) {
      // The watch is suspended until the fight is over, then carries on below and sends the NPC
      // back to its post.
      co_await startRoutine(attackLoop(), "AttackTarget");
    } else if (npcRegistry) {
      npcRegistry->findClosestTarget(*this, transform().position(), attackRangeAmt, factionNum);
    }
    // For 2 seconds after a shot the NPC is not sent anywhere.
    if (attackTime < now()) {
      // An order outranks following: with orderedMove set, the NPC goes to startPosition even if
      // followPlayer is also set.
      if (!followPlayer || orderedMove) {
        // startPosition is the post. GoToPosition and the stay command work by moving it, and this
        // pass then brings the NPC there.
        if (m::distance(transform().position(), startPosition) > pickNextDestDist) {
          speedAmt = orderedMove ? runSpeed : walkSpeed;
          InitializeAnim();
          TravelToPoint(startPosition);
        } else {
          stopNPC();
        }
      }
      if (followPlayer && !orderedMove) {
        if (playerTransform && m::distance(transform().position(), playerTransform->position()) > pickNextDestDist)
          InitializeAnim();
        followThePlayer();
      }
    }
    if (animInit) co_await engine::wait::nextFrame();
    else co_await engine::wait::seconds(kPassWait);
  }
}

engine::Routine AI::patrolLoop() {
  for (;;) {
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    kit::WaypointGroup* group = waypointGroup.get();
    const int n = group ? group->indexOf(curWayPoint.get()) : -1;
    // A waypoint lost from the group (or never in it) ends the patrol as a missing one does.
    if (!curWayPoint || !group || n < 0) {
      StandWatch();
      co_return;
    }
    const Vec3 W = curWayPoint->position();
    const float d = m::distance(W, transform().position());
    // With patrolOnce the last waypoint becomes the new post: in a group of 4 the patrol ends at n
    // = 3 and a watch begins there.
    if (patrolOnce && n == group->count() - 1) {
      if (d < pickNextDestDist) {
        speedAmt = 0.f;
        startPosition = W;
        StandWatch();
        co_return;
      }
    } else if (d < pickNextDestDist) {
      // A single waypoint has no neighbour; PickNextWaypoint would ask the group for entry -1 or
      // 1.
      if (group->count() == 1) {
        speedAmt = 0.f;
        startPosition = W;
        StandWatch();
        co_return;
      }
      // W still holds the waypoint just reached, so the NPC heads for the new one from the next
      // pass on.
      curWayPoint = PickNextWaypoint(curWayPoint.get(), n);
      if (spawned) walkOnPatrol = true;
    }

    commonPassStart();
    if ((target && targetVisible) || heardPlayer || heardTarget) {
      co_await startRoutine(attackLoop(), "AttackTarget");
      co_await engine::wait::seconds(kPassWait);
      continue;
    }
    if (npcRegistry) npcRegistry->findClosestTarget(*this, transform().position(), attackRangeAmt, factionNum);
    if (attackTime > now()) {
      co_await engine::wait::seconds(kPassWait);
      continue;
    }
    // An order ends the patrol: the NPC runs to startPosition and stands watch there.
    if (orderedMove && !followPlayer) {
      if (m::distance(transform().position(), startPosition) > pickNextDestDist) {
        speedAmt = runSpeed;
        TravelToPoint(startPosition);
      } else {
        stopNPC();
        StandWatch();
        co_return;
      }
    } else if (followPlayer && !orderedMove) {
      followThePlayer();
    } else {
      speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
      TravelToPoint(W);
    }
    co_await engine::wait::seconds(kPassWait);
  }
}

engine::Routine AI::attackLoop() {
  for (;;) {
    // Holds back every attack during the first second of a scene.
    if (engine().time().timeSinceSceneLoad() < 1.0) co_await engine::wait::seconds(1);

    // The heard flags must be cleared along with the target, or the waiting watch or patrol loop
    // would start the next attack at once.
    if (!target || (TargetAIComponent && !TargetAIComponent->isActiveAndEnabled() && !huntPlayer)) {
      damaged = false;
      heardPlayer = false;
      heardTarget = false;
      timeout = 0.f;
      TargetAIComponent = nullptr;
      co_return;
    }

    const float t = now();
    // Random taunts come only after the alert sound, or when there is none. Both sounds set
    // lastTauntTime, so a taunt keeps its distance from an alert too.
    if (t - lastTauntTime > tauntDelay && engine().random().value() < tauntChance && (alertTaunt || alertSnds.empty()) &&
        !tauntSnds.empty()) {
      speakFrom(tauntSnds, tauntVol);
      lastTauntTime = t;
    }
    if (!alertTaunt && !alertSnds.empty()) {
      speakFrom(alertSnds, alertVol);
      lastTauntTime = t;
      // One alert sound per alert; the flag is cleared when the search below times out.
      alertTaunt = true;
    }

    const float d = m::distance(transform().position(), target->position());
    if (huntPlayer) {
      InitializeAnim();
      target = playerTransform;
      speedAmt = runSpeed;
      if (playerTransform) TravelToPoint(playerTransform->position());
    } else {
      if (heardPlayer && (targetIsPlayer() || targetIsLean())) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget();
      }
      if (heardTarget) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget();
      }
      if (d > attackRangeAmt) {
        target = nullptr;
        speedAmt = walkSpeed;
        co_return;
      }
    }

    // Stored before CanSeeTarget, which may drop the target. The test is needed because the
    // hunting branch may just have set an empty one.
    if (target) {
      engine::Transform* lean = leanTransform();
      lastVisibleTargetPosition = pursueTarget && lean ? lean->position() : aimPointOf(*target);
    }
    CanSeeTarget();

    if (targetVisible) {
      // Each sighting renews the alert, so the NPC keeps searching for 6 seconds after it last saw
      // the target.
      timeout = now() + kAlertSeconds;
      if (d > shootRange) {
        if (!huntPlayer) SearchTarget();
      } else {
        // A turn lasts up to 2 seconds, longer than a pass, and tracks the target itself, so a
        // running one is left alone.
        if (!turning) {
          stopRoutines("RotateTowards");
          RotateTowards(lastVisibleTargetPosition, 20.f, 2.f, true);
        }
        speedAmt = 0.f;
        SetSpeed(0.f);
        if (agent) agent->speed = 0.f;
      }
      InitializeAnim();
      speedAmt = runSpeed;
      Vec3 offset = lastVisibleTargetPosition - eyePoint();
      // Height is left out, so a target on a roof or in a pit does not widen the angle.
      offset.y = 0.f;
      const float facing = m::angle(transform().forward(), offset);
      if (d < shootRange && facing < shootAngle) {
        if (attackFinished) {
          // Waits for the whole shot, then starts the pass again so that target and distance are
          // checked anew.
          co_await startRoutine(shotSequence(), "Shoot");
          if (animInit) co_await engine::wait::nextFrame();
          else co_await engine::wait::seconds(kPassWait);
          continue;
        }
        // A shot sequence is already under way, so the NPC only has to hold still.
        speedAmt = 0.f;
        SetSpeed(0.f);
        if (agent) agent->stop();
      }
    }

    if (!targetVisible && !huntPlayer && attackFinished) {
      // Out of sight, the target is still pursued until the timeout passes; only then are the
      // alert and the target dropped and the waiting loop resumed.
      if (timeout < now()) {
        heardPlayer = false;
        heardTarget = false;
        alertTaunt = false;
        speedAmt = 0.f;
        SetSpeed(0.f);
        if (agent) agent->stop();
        target = nullptr;
        co_return;
      }
      InitializeAnim();
      speedAmt = runSpeed;
      SetSpeed(runSpeed);
      SearchTarget();
    }

    if (animInit) co_await engine::wait::nextFrame();
    else co_await engine::wait::seconds(kPassWait);
  }
}

engine::Routine AI::shotSequence() {
  // Stays false to the end of the sequence. TravelToPoint, SearchTarget and the attack loop check
  // it, so the NPC neither walks off nor fires a second time.
  attackFinished = false;
  speedAmt = 0.f;
  SetSpeed(0.f);
  if (agent) agent->stop();
  setAnimState(3);
  if (AnimatorComponent) AnimatorComponent->setTrigger("Attack");
  co_await engine::wait::seconds(delayShootTime);
  if (npcAttack) npcAttack->Fire();
  if (cancelAttackTaunt && vocalFx) vocalFx->stop();
  // Set ahead of now: until then the watch and patrol loops hold their place and other NPCs can
  // hear this one.
  attackTime = now() + 2.f;
  // With delayShootTime 0.4 and shotDuration 1.5, the whole sequence takes between 2.3 and 3.05
  // seconds.
  co_await engine::wait::seconds(delayShootTime + engine().random().range(shotDuration, shotDuration + 0.75f));
  attackFinished = true;
  // Set directly, because SetSpeed does not return to state 0 while attackTime still lies ahead.
  setAnimState(0);
}

// ---- movement, facing, animation and sounds ----

void AI::TravelToPoint(Vec3 position) {
  // Callers set speedAmt first, since it is applied to both the agent and the animation below.
  // During a shot the request is dropped, not kept for later.
  if (!attackFinished || !agent) return;
  agent->setDestination(position);
  agent->resume();
  agent->speed = speedAmt;
  SetSpeed(speedAmt);
}

void AI::SetSpeed(float speed) {
  const bool path = agent && agent->hasPath();
  // Without a path any speed counts as standing, so the legs do not move on the spot.
  if (speed > walkSpeed && path) {
    setAnimState(2);
    stepInterval = runStepTime;
  } else if (speed > 0.f && path) {
    setAnimState(1);
    stepInterval = walkStepTime;
  } else {
    if (attackFinished && attackTime < now()) setAnimState(0);
    // A negative interval means standing: footstepRoutine falls silent and modelYawRoutine returns
    // to idleYaw.
    stepInterval = -1.f;
  }
}

engine::Transform* AI::PickNextWaypoint(engine::Transform*, int n) {
  const kit::WaypointGroup* group = waypointGroup.get();
  // The null ends the patrol on its next pass.
  if (!group || n < 0 || n >= group->count()) return nullptr;  // not a number of this group
  // The group is walked to and fro, with the direction kept in countBackwards: 4 waypoints give 0,
  // 1, 2, 3, 2, 1, 0, 1. The caller makes sure there are at least two.
  if (countBackwards) {
    if (n == 0) {
      countBackwards = false;
      return group->at(1);
    }
    return group->at(n - 1);
  }
  if (n >= group->count() - 1) {
    countBackwards = true;
    return group->at(n - 1);
  }
  return group->at(n + 1);
}

void AI::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  startRoutine(turnRoutine(position, rotationSpeed, turnTimer, attacking), "RotateTowards");
}

engine::Routine AI::turnRoutine(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  const float started = now();
  SetSpeed(0.f);
  if (agent) agent->stop();
  while (now() - started < turnTimer && !cancelRotate) {
    turning = true;
    if (pursueTarget && leanTransform()) {
      position = leanTransform()->position();
    } else if (target && attacking && (targetIsPlayer() || targetAIEnabled())) {
      // Read again every frame, so the turn follows a moving target.
      lastVisibleTargetPosition = aimPointOf(*target);
    } else {
      lastVisibleTargetPosition = position;
    }
    const Vec3 here = transform().position();
    const float dx = lastVisibleTargetPosition.x - here.x;
    const float dz = lastVisibleTargetPosition.z - here.z;
    if (dx == 0.f || dz == 0.f) break;
    const float dt = static_cast<float>(engine().time().deltaTime);
    // Each frame covers a share of the angle that is left: speed 20 and a frame of 0.02 seconds
    // give 0.4, so the turn slows as it nears its goal.
    const engine::Quat turned = m::slerp(transform().rotation(), m::lookRotation({dx, 0.f, dz}), rotationSpeed * dt);
    // Only the yaw is kept, so the NPC stays upright.
    transform().setRotation(m::euler(0.f, m::eulerAngles(turned).y, 0.f));
    co_await engine::wait::nextFrame();
  }
  turning = false;
  // A cancel is used up by one turn; left set, it would end the next turn before it began.
  cancelRotate = false;
}

void AI::UpdateModelYaw() { startRoutine(modelYawRoutine(), "UpdateModelYaw"); }

engine::Routine AI::modelYawRoutine() {
  for (;;) {
    const float dt = static_cast<float>(engine().time().deltaTime);
    // The yaw moves at most 180 degrees a second, so a frame of 0.02 seconds turns the model by
    // 3.6 degrees.
    yawAmt = m::moveTowards(yawAmt, stepInterval > 0.f ? movingYaw : idleYaw, kYawSpeed * dt);
    if (objectWithAnims) objectWithAnims->setLocalRotation(m::euler(0.f, yawAmt, 0.f));
    co_await engine::wait::nextFrame();
  }
}

void AI::PlayFootSteps() { startRoutine(footstepRoutine(), "PlayFootSteps"); }

engine::Routine AI::footstepRoutine() {
  for (;;) {
    engine::audio::AudioSource* fx = footstepsFx.get();
    if (!footSteps.empty() && stepInterval > 0.f && fx) {
      fx->pitch = 1.f;
      fx->volume = footStepVol;
      const auto& clip = footSteps[static_cast<size_t>(engine().random().range(0, static_cast<int>(footSteps.size())))];
      if (clip && fx->isActiveAndEnabled()) fx->playOneShot(clip);
    }
    // While the NPC stands, the interval is checked every frame, so the first step sounds as soon
    // as it moves.
    if (stepInterval > 0.f) co_await engine::wait::seconds(stepInterval);
    else co_await engine::wait::nextFrame();
  }
}

void AI::CommandNPC() {
  const float t = now();
  // Presses within half a second of the last accepted command give no new order but still reach
  // the joke count below.
  if (factionNum == 1 && followOnUse && t > commandedTime + kCommandGap) {
    orderedMove = false;
    // A cancel left over from GoToPosition would end the turn towards the player at once.
    cancelRotate = false;
    commandedTime = t;
    if (attackFinished && !turning && playerTransform) {
      stopRoutines("RotateTowards");
      RotateTowards(playerTransform->position(), 10.f, 2.f, false);
    }
    // A playing joke silences the answer, but the command still takes effect.
    const bool mayAnswer = !jokePlayingNow(t);
    if (followPlayer) {
      if ((stayFx1 || stayFx2) && mayAnswer) voiceLine(stayFx1, stayFx2);
      // The current spot becomes the post; otherwise the watch loop would walk the NPC back to the
      // old one.
      startPosition = transform().position();
      followPlayer = false;
    } else {
      if ((followFx1 || followFx2) && mayAnswer) voiceLine(followFx1, followFx2);
      followPlayer = true;
    }
  }
  if (jokeFx && factionNum == 1 && followOnUse) {
    float since = talkedTime;
    if (jokeCount <= 0) {
      since = t;
      talkedTime = t;
    }
    // The first press starts the count at 1, and each further one must come within half a second
    // of the last. With jokeActivate at 3, the fourth quick press tells the joke and resets the
    // count. A late press clears the count and is not counted itself.
    if (t < since + kJokeGap) {
      talkedTime = t;
      ++jokeCount;
      if (jokeCount > jokeActivate) {
        speak(jokeFx2 && engine().random().value() <= 0.5f ? jokeFx2 : jokeFx);
        jokePlaying = t;
        jokeCount = 0;
      }
    } else {
      jokeCount = 0;
    }
  }
}

void AI::GoToPosition(Vec3 position, bool runToPos) {
  // This only records the order; the loops act on it in their next pass. Without runToPos the post
  // still moves, and a watching NPC that is not following the player walks there.
  startPosition = position;
  orderedMove = runToPos;
  // Ends a turn in progress, which would otherwise go on turning the body while the NPC sets off.
  cancelRotate = true;
}

}  // namespace game
