#pragma once
// The player walker, on the player object: moves it with the capsule character mover on the
// same object (the body capsule), from the input record's move, jump, crouch, prone, sprint and
// lean controls. The player object's position is at the feet; its yaw follows the mouse look's
// horizontal angle (the view), and moves are relative to it.
//
// Stances: standing, crouched, prone. With `toggleStances` a crouch or prone press switches that
// stance on or off (jumping or sprinting stands up); without it the stance lasts while held. Each has a capsule height and an
// eye height above the feet; the capsule keeps its feet where they are when it changes height,
// and the walker stays low when there is no room to stand up. `eyeHeight` jumps to the stance's
// value at once; the camera eases toward it over `cameraDampSpeed`.
//
// Lean: a child object of the player (`leanObject`, with its own collider `leanCollider`, at eye
// height) moves sideways by `leanPosition`, which eases toward `leanAmount` (−leanDistance left,
// +leanDistance right, 0 upright). Leaning needs standing or crouching, not sprinting. NPCs count
// the player as leaning while |leanAmount| > 0.1 and may aim at the lean object.
//
// Nothing is carried yet: `carryReleaseTime` (the last time a carried object was let go, which
// NPCs' hearing waits 2.5 s after) stays far in the past.
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/physics/CharacterMover.h"

namespace kit {

class InputRecord;
class MouseLook;

class PlayerWalker : public engine::Component {
  KRV_COMPONENT(PlayerWalker)
 public:
  // ---- speeds, metres per second ----
  float walkSpeed = 4.f;
  float sprintSpeed = 6.5f;   ///< forward only, standing, not aiming or firing
  float crouchSpeed = 2.f;
  float proneSpeed = 1.f;
  float aimSpeed = 2.5f;      ///< the most while aiming (zoomHold) standing
  float backwardFactor = 0.8f;  ///< share of the speed when moving backwards
  float acceleration = 30.f;    ///< metres per second², on the ground
  float airControl = 0.3f;      ///< share of the acceleration in the air
  // ---- jumping and falling ----
  float jumpSpeed = 6.f;  ///< metres per second upwards at take-off (standing only)
  float gravity = 18.f;   ///< metres per second²
  // ---- stances, metres ----
  float standHeight = 1.8f;  ///< capsule height standing
  float crouchHeight = 1.2f;
  float proneHeight = 0.6f;
  float standEyeHeight = 1.6f;  ///< eye above the feet standing
  float crouchEyeHeight = 1.0f;
  float proneEyeHeight = 0.4f;
  float cameraDampSpeed = 0.1f;  ///< seconds the camera takes to ease to a new eye height
  bool toggleStances = true;     ///< crouch and prone presses toggle (touch friendly); false: hold
  // ---- lean ----
  float leanDistance = 0.6f;  ///< metres sideways at full lean
  float leanSpeed = 3.f;      ///< metres per second the lean object moves
  float stepLength = 0.8f;    ///< metres walked per step (the gait cycle of the bob)
  /// Played in turn, one a step, through the AudioSource on the player object (none: silent).
  std::vector<std::shared_ptr<engine::AudioClip>> footSteps;
  float footStepVolume = 0.6f;
  // ---- parts of the player (found on the player object when empty) ----
  engine::Ref<engine::CharacterMover> bodyCapsule;  ///< the body capsule; NPCs aim by its height
  engine::Ref<engine::GameObject> leanObject;       ///< child that moves sideways when leaning
  engine::Ref<engine::Collider> leanCollider;       ///< the lean object's collider (NPC sight)
  /// The object the player object is a child of while it is not lifted out (its parent at start).
  engine::Ref<engine::GameObject> mainObject;
  engine::Ref<MouseLook> mouseLook;  ///< the view whose horizontal angle turns the player

  // ---- state (read by the camera, the view components and the NPCs) ----
  bool grounded = true;
  bool jumping = false;          ///< from take-off until landing
  float fallingDistance = 0.f;   ///< metres fallen since the highest point of this stretch in the air; 0 on the ground
  float landingFallDistance = 0.f;  ///< metres the last landing fell from its highest point
  bool moving = false;           ///< moving over the ground faster than 0.1 m/s
  bool sprinting = false;
  bool crouched = false;
  bool prone = false;
  bool swimming = false;         ///< no water in this game: always false
  float strafeInput = 0.f;       ///< this frame's strafe control, -1..1 (+ right)
  float eyeHeight = 1.6f;        ///< eye ("middle") above the feet for the stance, metres
  float leanAmount = 0.f;        ///< wanted lean, metres (+ right)
  float leanPosition = 0.f;      ///< current sideways offset of the lean object and the view, metres
  engine::Vec3 velocity{0.f};    ///< metres per second, world
  float speed = 0.f;             ///< metres per second over the ground
  float stepPhase = 0.f;         ///< gait cycle, radians; one step per π, advanced by distance walked
  float carryReleaseTime = -1e6f;  ///< game time a carried object was last let go (nothing is carried)

  /// Capsule height of the current stance, metres.
  float stanceHeight() const;

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  struct Controls;
  Controls controls() const;
  void chooseStance(const Controls& c);
  bool roomFor(float height) const;
  void applyStance(float height);
  void turnToView();
  void lean(const Controls& c, float dt);
  float wantedSpeed(const Controls& c) const;

  engine::Ref<InputRecord> input_;
  engine::Ref<class Player> player_;
  engine::Vec3 leanBase_{0.f};  // the lean object's local position when upright
  size_t nextStep_ = 0;
  float airTop_ = 0.f;          // highest height of this stretch in the air, metres
  bool crouchWasHeld_ = false;
  bool proneWasHeld_ = false;
  mutable std::vector<engine::Contact> contacts_;  // kept: the headroom test allocates nothing
};

}  // namespace kit
