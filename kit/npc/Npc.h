#pragma once
// What the shooter kit knows of a non-player character: the part of its behaviour component
// that the kit's NPC registry, spawner, attack, move trigger, damage handling and the player's
// use control read and write. The game's behaviour component derives from it (as the game's
// camera derives from PlayerCamera) and keeps these fields in its own order; the kit never
// sees the game's type.
//
// Factions: 1 is the player's side, 2 the player's enemies, 3 hostile to both; any other number
// is hostile to the player only (see hostileTo).
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/nav/NavMeshAgent.h"

namespace kit {

class NpcAttack;
class NpcRegistry;
class NpcSpawner;
class PlayerWalker;
class WaypointGroup;
class WeaponSet;

class Npc : public engine::Component {
  KRV_COMPONENT(Npc)
 public:
  // ---- set-up (the scene, the spawner, the activation set-up) ----
  bool spawned = false;                        ///< made by an NPC spawner, which starts it itself
  engine::Ref<engine::GameObject> playerObj;   ///< the player object (the main camera's playerObj)
  engine::Ref<PlayerWalker> playerWalker;      ///< the player walker on playerObj
  engine::Ref<NpcAttack> npcAttack;            ///< the NPC attack component on this object
  engine::Ref<WeaponSet> weaponSet;            ///< the player's weapon set
  engine::Ref<NpcSpawner> npcSpawner;          ///< the spawner that made this NPC (when spawned)
  engine::Ref<NpcRegistry> npcRegistry;        ///< the registry on "NPC Manager" (set at start)
  engine::Ref<Npc> TargetAIComponent;          ///< the target while it is another NPC
  engine::Ref<engine::NavMeshAgent> agent;     ///< on this object
  int factionNum = 1;
  bool ignoreFriendlyFire = false;  ///< the player's hits never turn it against the player
  bool playerAttacked = false;      ///< the player's hits turned it against the player
  float attackedTime = 0.f;         ///< game time of the last hit taken, seconds
  bool huntPlayer = false;          ///< hunts the player from its start
  bool walkOnPatrol = true;         ///< walks (not runs) between waypoints
  engine::Ref<WaypointGroup> waypointGroup;  ///< the patrol's waypoints; empty: stands watch
  int firstWaypoint = 1;            ///< one-based waypoint the patrol begins at
  bool standWatch = false;          ///< stands watch even with a waypoint group
  bool followPlayer = false;        ///< an ally following the player
  bool followOnUse = false;         ///< an ally the use control tells to follow or stay
  bool leadPlayer = false;          ///< ignores the registry's group move order
  bool orderedMove = false;         ///< ordered to a point (GoToPosition) and running there
  float pickNextDestDist = 2.5f;    ///< metres: nearer than this is arrived
  std::shared_ptr<engine::AudioClip> moveToFx1, moveToFx2;  ///< spoken for a group move order
  engine::Ref<engine::audio::AudioSource> vocalFx;         ///< the voice (made at activation)
  float sneakRangeMod = 0.4f;       ///< share of the range at which a crouching player is noticed
  float eyeHeight = 0.4f;           ///< metres above the origin: where it looks and shoots from
  // ---- what it fights ----
  engine::Ref<engine::Transform> target;  ///< the player, the player's lean object, or another NPC
  bool playerIsBehind = false;      ///< the last sight test found the player behind its back
  float targetEyeHeight = 0.f;      ///< metres above the target's origin it looks and aims at
  engine::Vec3 lastVisibleTargetPosition{0.f};  ///< the aim point: where it turns and shoots
  bool heardPlayer = false;         ///< heard the player shoot
  bool damaged = false;             ///< turned against its attacker by a hit
  uint32_t searchMask = 0;          ///< layers its sight rays and shots hit
  bool followed = false;            ///< a move trigger is leading it to its point
  bool cancelRotate = false;        ///< ends the running turn at its next step

  // ---- what the kit asks of the behaviour (the game's component does them) ----
  /// Starts (or restarts) the behaviour.
  virtual void SpawnNPC() {}
  /// Orders it to `position`: its home becomes that point, running there when `runToPos`.
  virtual void GoToPosition(engine::Vec3 position, bool runToPos);
  /// Turns it toward `position` for at most `turnTimer` seconds.
  virtual void RotateTowards(engine::Vec3 position, float rotationSpeed, float turnTimer, bool attacking);
  /// The use control on it (follow, stay, jokes).
  virtual void CommandNPC() {}
  /// Speaks a clip once on the voice, as voice lines are spoken (pitch 0.94..1, positioned).
  void speak(const std::shared_ptr<engine::AudioClip>& clip);

  /// Death, as the character damage component handles it: forgotten by the registry and the
  /// spawner, agent and routines stopped, the voice silenced, the component disabled (so others
  /// see a dead NPC).
  void died();

  /// Hostile to an NPC of faction `other` (the faction table).
  static bool hostileTo(int faction, int other);
  /// Hostile to the player.
  bool hostileToPlayer() const { return factionNum != 1 || playerAttacked; }
  /// Height of the player's body capsule (0 without one).
  float playerCapsuleHeight() const;
  /// Its eye point: position + up × eyeHeight.
  engine::Vec3 eyePoint() const;
};

}  // namespace kit
