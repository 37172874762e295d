#pragma once
// The behaviour of every non-player character: enemies that stand watch, patrol, see or hear
// their target and fight, and allies that follow the player. It sits on the NPC's object beside
// the navigation agent, the kit's NPC attack and character damage; the model node
// (objectWithAnims) carries the animation controller ("AnimState" 0 stand, 1 walk, 2 run,
// 3 shoot; trigger "Attack").
//
// The kit's side of the NPC (kit::Npc) holds the fields the shooter kit reads and writes; this
// component holds the rest and runs the behaviour as routines of its own, by name:
// "StandWatch", "Patrol", "AttackTarget", "Shoot", "RotateTowards", "UpdateModelYaw",
// "PlayFootSteps". One behaviour loop runs at a time (SpawnNPC stops every routine first); the
// attack loop and the shot sequence run nested inside it, each awaited by its starter.
//
// The player and the weapon come from the main camera's CameraControl (its kit side,
// kit::PlayerCamera: playerObj, weaponObj).
// An NPC that became active while no player was on foot (the level started in the vehicle)
// looks again at each pass until it finds him.
//
// Times are game time in seconds, distances metres, angles degrees.
#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RaycastHit.h"
#include "kit/npc/Npc.h"

namespace kit {
class CharacterDamage;
class Weapon;
}  // namespace kit

namespace game {

class AI : public kit::Npc {
  KRV_COMPONENT(AI)
 public:
  struct Shared {
    uint64_t sightRays = 0;  ///< sight rays cast by every NPC of this run (for measurements)
  };
  KRV_SHARED(AI)

 public:
  // kit::Npc holds, in this order among the fields below: spawned, playerObj, the player walker,
  // the NPC attack component, the weapon set, the NPC spawner, the NPC registry,
  // TargetAIComponent, agent, factionNum, ignoreFriendlyFire, playerAttacked, attackedTime,
  // huntPlayer, walkOnPatrol, the waypoint group, firstWaypoint, standWatch, followPlayer,
  // followOnUse, leadPlayer, orderedMove, pickNextDestDist, moveToFx1, moveToFx2, vocalFx,
  // sneakRangeMod, eyeHeight, target, playerIsBehind, targetEyeHeight, lastVisibleTargetPosition,
  // heardPlayer, damaged, searchMask, followed, cancelRotate.
  engine::Ref<engine::Transform> playerTransform;
  engine::Ref<engine::GameObject> NPCMgrObj;
  std::vector<engine::Ref<engine::Collider>> colliders;
  engine::Ref<engine::Animator> AnimatorComponent;
  engine::Ref<engine::Transform> objectWithAnims;
  float randomSpawnChance = 1.f;
  float runSpeed = 6.f;
  float walkSpeed = 1.f;
  float idleYaw = 0.f;
  float movingYaw = 0.f;
  engine::Ref<engine::Transform> myTransform;
  bool patrolOnce = false;
  float vocalVol = 0.7f;
  std::shared_ptr<engine::AudioClip> stayFx1, stayFx2;
  std::shared_ptr<engine::AudioClip> followFx1, followFx2;
  std::shared_ptr<engine::AudioClip> jokeFx, jokeFx2;
  int jokeActivate = 33;
  std::vector<std::shared_ptr<engine::AudioClip>> tauntSnds;
  bool cancelAttackTaunt = false;
  float tauntDelay = 2.f;
  float tauntChance = 0.5f;
  float tauntVol = 0.7f;
  std::vector<std::shared_ptr<engine::AudioClip>> alertSnds;
  float alertVol = 0.7f;
  std::vector<std::shared_ptr<engine::AudioClip>> footSteps;
  float footStepVol = 0.5f;
  float walkStepTime = 1.f;
  float runStepTime = 1.f;
  float shootRange = 15.f;
  float attackRange = 30.f;
  float listenRange = 30.f;
  float shotDuration = 0.f;
  float attackRangeAmt = 30.f;
  float delayShootTime = 0.35f;
  bool drawDebugGizmos = false;  ///< editor drawing only: nothing of it exists in the running game
  bool targetVisible = false;
  float attackTime = -16.f;
  float timeout = 0.f;
  bool heardTarget = false;

  /// Layers 0, 10, 11, 13 and 20: the level, the player's and the NPCs' bodies.
  static constexpr uint32_t kSearchMask = 1059841u;
  static constexpr const char* kOffMeshLine =
      "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to navmesh.";

  // ---- operations ----
  void SpawnNPC() override;
  void InitializeAnim();
  void ChangeFaction(int factionChange);
  void CanSeeTarget();
  void SearchTarget();
  void StandWatch();
  void Patrol();
  void AttackTarget();
  void Shoot();
  void TravelToPoint(engine::Vec3 position);
  void SetSpeed(float speed);
  engine::Transform* PickNextWaypoint(engine::Transform* currentWaypoint, int curWaypointNumber);
  void RotateTowards(engine::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) override;
  void UpdateModelYaw();
  void PlayFootSteps();
  void CommandNPC() override;
  void GoToPosition(engine::Vec3 position, bool runToPos) override;

  // ---- read by tests and tools ----
  float speedAmount() const { return speedAmt; }
  float stepIntervalNow() const { return stepInterval; }
  const engine::Vec3& homePosition() const { return startPosition; }
  bool shotSequenceRunning() const { return !attackFinished; }
  bool isTurning() const { return turning; }
  bool isPursuingLean() const { return pursueTarget; }
  engine::Transform* currentWaypoint() const { return curWayPoint.get(); }
  int jokesCounted() const { return jokeCount; }

 protected:
  void onEnable() override;
  void start() override;
  void onDisable() override;

 private:
  // Routines (each started under its operation's name).
  engine::Routine standWatchLoop();
  engine::Routine patrolLoop();
  engine::Routine attackLoop();
  engine::Routine shotSequence();
  engine::Routine turnRoutine(engine::Vec3 position, float rotationSpeed, float turnTimer, bool attacking);
  engine::Routine modelYawRoutine();
  engine::Routine footstepRoutine();

  // Steps shared by the loops.
  void commonPassStart();
  void stopNPC();
  void followThePlayer();
  void speakFrom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips, float volume);
  void voiceLine(const std::shared_ptr<engine::AudioClip>& first, const std::shared_ptr<engine::AudioClip>& second);
  bool jokePlayingNow(float now) const;
  void setAnimState(int state);
  void findPlayer();
  engine::audio::AudioSource* addVoiceSource(float volume);

  // What the target is.
  engine::Transform* leanTransform() const;
  engine::Collider* leanCollider() const;
  bool targetIsPlayer() const;
  bool targetIsLean() const;
  AI* targetAI() const;
  bool targetAIEnabled() const;
  engine::Vec3 aimPointOf(const engine::Transform& t) const;
  float now() const;

  engine::Ref<kit::Weapon> currentWeapon_;  // the player's weapon, cached by the hearing test
  engine::Ref<kit::CharacterDamage> characterDamage_;
  bool collisionState = false;
  float speedAmt = 1.f;
  float lastRunTime = 0.f;
  float yawAmt = 0.f;
  engine::Vec3 upVec{0.f, 1.f, 0.f};
  engine::Ref<engine::Transform> curWayPoint;
  bool animInit = false;
  bool animInitialized = false;
  float commandedTime = 0.f;
  float talkedTime = 0.f;
  bool countBackwards = false;
  engine::Vec3 startPosition{0.f};
  float spawnTime = 0.f;
  float jokePlaying = 0.f;
  int jokeCount = 0;
  float lastTauntTime = 0.f;
  bool alertTaunt = false;
  engine::Ref<engine::audio::AudioSource> footstepsFx;
  float stepInterval = 0.f;
  float shootAngle = 3.f;
  engine::Vec3 targetPos{0.f};
  bool attackFinished = true;
  bool turning = false;
  float targetDistance = 0.f;
  engine::Vec3 targetDirection{0.f};
  std::vector<engine::RaycastHit> hits;
  bool sightBlocked = false;
  bool pursueTarget = false;
};

}  // namespace game
