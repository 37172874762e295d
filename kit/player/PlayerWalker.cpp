/*
 * Moves a player on foot, one frame at a time, from the input record's controls. Once awake has
 * found the parts and set the standing capsule, update reads the controls, turns the body to the
 * view, settles the stance, works out a velocity and hands one displacement to the CharacterMover.
 * What the mover reports back decides grounded, velocity, falling distance and footsteps, and
 * these carry into the next frame. Order matters: the stance is settled before sprint, speed and
 * jump, which test crouched and prone, and the lean comes last because it uses this frame's
 * sprinting and eyeHeight.
 */
#include "kit/player/PlayerWalker.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "kit/Finite.h"
#include "engine/physics/Physics.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(PlayerWalker, engine::Component)

void PlayerWalker::reflect(engine::TypeBuilder<PlayerWalker>& t) {
  t.field("walkSpeed", &PlayerWalker::walkSpeed)
      .field("sprintSpeed", &PlayerWalker::sprintSpeed)
      .field("crouchSpeed", &PlayerWalker::crouchSpeed)
      .field("proneSpeed", &PlayerWalker::proneSpeed)
      .field("aimSpeed", &PlayerWalker::aimSpeed)
      .field("backwardFactor", &PlayerWalker::backwardFactor)
      .field("acceleration", &PlayerWalker::acceleration)
      .field("airControl", &PlayerWalker::airControl)
      .field("jumpSpeed", &PlayerWalker::jumpSpeed)
      .field("gravity", &PlayerWalker::gravity)
      .field("standHeight", &PlayerWalker::standHeight)
      .field("crouchHeight", &PlayerWalker::crouchHeight)
      .field("proneHeight", &PlayerWalker::proneHeight)
      .field("standEyeHeight", &PlayerWalker::standEyeHeight)
      .field("crouchEyeHeight", &PlayerWalker::crouchEyeHeight)
      .field("proneEyeHeight", &PlayerWalker::proneEyeHeight)
      .field("cameraDampSpeed", &PlayerWalker::cameraDampSpeed)
      .field("toggleStances", &PlayerWalker::toggleStances)
      .field("leanDistance", &PlayerWalker::leanDistance)
      .field("leanSpeed", &PlayerWalker::leanSpeed)
      .field("stepLength", &PlayerWalker::stepLength)
      .field("bodyCapsule", &PlayerWalker::bodyCapsule)
      .field("leanObject", &PlayerWalker::leanObject)
      .field("leanCollider", &PlayerWalker::leanCollider)
      .field("mainObject", &PlayerWalker::mainObject)
      .field("mouseLook", &PlayerWalker::mouseLook)
      .field("grounded", &PlayerWalker::grounded)
      .field("jumping", &PlayerWalker::jumping)
      .field("fallingDistance", &PlayerWalker::fallingDistance)
      .field("landingFallDistance", &PlayerWalker::landingFallDistance)
      .field("moving", &PlayerWalker::moving)
      .field("sprinting", &PlayerWalker::sprinting)
      .field("crouched", &PlayerWalker::crouched)
      .field("prone", &PlayerWalker::prone)
      .field("swimming", &PlayerWalker::swimming)
      .field("strafeInput", &PlayerWalker::strafeInput)
      .field("eyeHeight", &PlayerWalker::eyeHeight)
      .field("leanAmount", &PlayerWalker::leanAmount)
      .field("leanPosition", &PlayerWalker::leanPosition)
      .field("velocity", &PlayerWalker::velocity)
      .field("speed", &PlayerWalker::speed)
      .field("stepPhase", &PlayerWalker::stepPhase)
      .field("footSteps", &PlayerWalker::footSteps)
      .field("footStepVolume", &PlayerWalker::footStepVolume)
      .field("carryReleaseTime", &PlayerWalker::carryReleaseTime);
}

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kMovingSpeed = 0.1f;  // metres per second over the ground that count as moving
const engine::Vec3 kUp(0.f, 1.f, 0.f);
}  // namespace

// This frame's controls: the record's, or none while there is no record or the player is out.
struct PlayerWalker::Controls {
  float moveX = 0, moveY = 0;
  bool jumpPress = false, crouchHold = false, proneHold = false, sprintHold = false;
  bool leanLeft = false, leanRight = false, zoomHold = false, fireHold = false;
  float deadzone = 0.2f;
};

// Copies the record into a plain value, so one update works from a single reading of the input
// throughout.
PlayerWalker::Controls PlayerWalker::controls() const {
  Controls c;
  const InputRecord* in = input_.get();
  // Neutral controls do not freeze the walker: update still runs, so a dead player brakes to a
  // stop, falls and lands. With toggleStances off they also count as letting go of crouch and
  // prone.
  if (!in || (player_ && (player_->dead || player_->restarting))) return c;
  // Non-finite values are dealt with before the clamp, because std::clamp alone lets a NaN through
  // and it would then spread into velocity and position.
  c.moveX = std::clamp(finiteOr(in->moveX, 0.f), -1.f, 1.f);
  c.moveY = std::clamp(finiteOr(in->moveY, 0.f), -1.f, 1.f);
  c.jumpPress = in->jumpPress;
  c.crouchHold = in->crouchHold;
  c.proneHold = in->proneHold;
  c.sprintHold = in->sprintHold;
  c.leanLeft = in->leanLeftHold;
  c.leanRight = in->leanRightHold;
  c.zoomHold = in->zoomHold;
  c.fireHold = in->fireHold;
  c.deadzone = in->deadzone;
  return c;
}

void PlayerWalker::awake() {
  if (!bodyCapsule) bodyCapsule = getComponent<engine::CharacterMover>();
  input_ = getComponent<InputRecord>();
  player_ = getComponent<Player>();
  if (!mainObject && transform().parent()) mainObject = &transform().parent()->gameObject();
  if (leanObject && !leanCollider) leanCollider = leanObject->getComponent<engine::Collider>();
  // Taken once, before the first lean moves the object. lean() writes base plus offset each time,
  // so errors cannot add up over frames.
  if (leanObject) leanBase_ = leanObject->transform().localPosition();
  // The walker carries on after this message, but update returns at once without a capsule, so the
  // player neither moves nor turns.
  if (!bodyCapsule) log("error: PlayerWalker on " + gameObject().path() + " needs a CharacterMover (the body capsule)");
  eyeHeight = standEyeHeight;
  applyStance(standHeight);
}

void PlayerWalker::start() {
  // Its own lean collider never blocks the body, and the player's own shots pass both.
  if (bodyCapsule && leanCollider) engine::Physics::ignoreCollision(engine(), *bodyCapsule, *leanCollider);
  if (!mouseLook)
    if (PlayerCamera* cam = PlayerCamera::main(engine())) mouseLook = cam->mouseLook();
  if (bodyCapsule) airTop_ = transform().position().y;
}

float PlayerWalker::stanceHeight() const { return prone ? proneHeight : crouched ? crouchHeight : standHeight; }

// Tests whether the capsule could grow to this height, sweeping only the part above the current
// one. From crouching at 1.2 to standing at 1.8 with r = 0.3, the sphere centres run from 0.9 to
// 1.5 above the feet.
bool PlayerWalker::roomFor(float height) const {
  if (!bodyCapsule) return true;
  const engine::CharacterMover& m = *bodyCapsule;
  // The skin is taken off the radius so that a wall the body merely rests against does not count
  // as a lack of room.
  const float r = std::max(0.01f, m.radius - m.skinWidth);
  const engine::Vec3 feet = transform().position();
  // From just above the current top to the wanted one: what the current capsule does not touch already.
  const float bottom = std::min(stanceHeight(), height) - r;
  const float top = height - r;
  // A height no taller than the current stance needs no new space, so the physics query is
  // skipped.
  if (top <= bottom) return true;
  engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  engine::QueryFilter f{world.layers().collisionMask(gameObject().layer()), engine::QueryTriggers::Ignore, &m};
  return world.capsuleContacts(contacts_, feet + kUp * std::max(bottom, r), feet + kUp * top, r, f) == 0;
}

void PlayerWalker::applyStance(float height) {
  if (!bodyCapsule) return;
  // The feet stay where they are: the capsule grows or shrinks from the ground up.
  bodyCapsule->height = height;
  bodyCapsule->center = engine::Vec3(0.f, height * 0.5f, 0.f);
}

// Works out the wanted stance first and commits it only if the capsule fits. It must run once per
// frame, since the presses are found by comparing with the hold state kept from the previous call.
void PlayerWalker::chooseStance(const Controls& c) {
  bool wantCrouch = crouched, wantProne = prone;
  const bool crouchPressed = c.crouchHold && !crouchWasHeld_;
  const bool pronePressed = c.proneHold && !proneWasHeld_;
  crouchWasHeld_ = c.crouchHold;
  proneWasHeld_ = c.proneHold;
  if (toggleStances) {
    if (pronePressed) {
      wantProne = !prone;
      wantCrouch = false;
    } else if (crouchPressed) {
      // From prone, a crouch press goes up to crouching; from crouching it stands up. A prone
      // press in the same frame wins, being tested first.
      wantCrouch = !crouched || prone;
      wantProne = false;
    }
    // Jumping or sprinting from low gets up first.
    if ((c.jumpPress || (c.sprintHold && c.moveY > 0.f)) && (crouched || prone)) wantCrouch = wantProne = false;
  } else {
    wantProne = c.proneHold;
    wantCrouch = c.crouchHold && !c.proneHold;
  }
  // A refused rise is not remembered. In hold mode the wish is worked out afresh each frame, so
  // the player gets up once there is room; in toggle mode it takes another press, jump or sprint.
  const float wanted = wantProne ? proneHeight : wantCrouch ? crouchHeight : standHeight;
  if (wanted > stanceHeight() && !roomFor(wanted)) {
    // No room above: stay as low as the room allows.
    if (prone && !wantProne && roomFor(crouchHeight)) {
      prone = false;
      crouched = true;
    }
  } else {
    prone = wantProne;
    crouched = wantCrouch && !wantProne;
  }
  applyStance(stanceHeight());
  eyeHeight = prone ? proneEyeHeight : crouched ? crouchEyeHeight : standEyeHeight;
}

float PlayerWalker::wantedSpeed(const Controls& c) const {
  float s = sprinting ? sprintSpeed : prone ? proneSpeed : crouched ? crouchSpeed : walkSpeed;
  // The aiming limit is a cap, not a speed of its own, and comes before the backward share: aiming
  // while walking back gives min(4, 2.5) * 0.8 = 2 m/s.
  if (c.zoomHold && !crouched && !prone) s = std::min(s, aimSpeed);
  if (c.moveY < 0.f) s *= backwardFactor;
  return std::max(0.f, finiteOr(s, 0.f));
}

void PlayerWalker::turnToView() {
  if (!mouseLook || mouseLook->idleRotation) return;
  engine::Vec3 f = mouseLook->transform().forward();
  f.y = 0.f;
  // Looking almost straight up or down leaves no usable heading, and normalising it would divide
  // by nearly zero, so the body keeps its last one.
  if (glm::length(f) < 1e-4f) return;
  transform().setRotation(engine::math::lookRotation(glm::normalize(f)));
}

void PlayerWalker::lean(const Controls& c, float dt) {
  const float d = std::max(0.f, finiteOr(leanDistance, 0.f));
  leanAmount = 0.f;
  // Holding both lean controls cancels out to upright.
  if (!sprinting && !prone && c.leanLeft != c.leanRight) leanAmount = c.leanRight ? d : -d;
  // The wanted lean changes at once and the position follows at leanSpeed: 0.6 m at 3 m/s takes
  // 0.2 s.
  leanPosition = engine::math::moveTowards(leanPosition, leanAmount, std::max(0.f, leanSpeed) * dt);
  if (!leanObject) return;
  // Lowers the lean object with the stance: crouching gives 1.0 / 1.6 = 0.625 of its upright
  // height.
  const float stanceShare = standEyeHeight > 0.f ? eyeHeight / standEyeHeight : 1.f;
  leanObject->transform().setLocalPosition({leanBase_.x + leanPosition, leanBase_.y * stanceShare, leanBase_.z});
}

void PlayerWalker::update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f || !bodyCapsule) return;
  const Controls c = controls();
  turnToView();
  chooseStance(c);

  const bool forward = c.moveY > c.deadzone;
  // A sprint cannot begin in the air, but one already under way lasts through a jump as long as
  // the other conditions hold.
  sprinting = c.sprintHold && forward && !crouched && !prone && !c.zoomHold && !c.fireHold && (grounded || sprinting);
  strafeInput = c.moveX;

  // Horizontal: towards the wanted velocity, quickly on the ground, slowly in the air.
  engine::Vec2 wish(c.moveX, c.moveY);
  // Cuts a diagonal of (1, 1) from length 1.41 to 1, so it is no faster than straight ahead.
  // Shorter inputs keep their length, which allows slow walking with a stick.
  if (glm::length(wish) > 1.f) wish = glm::normalize(wish);
  const engine::Vec3 right = transform().right(), ahead = transform().forward();
  engine::Vec3 target = (engine::Vec3(right.x, 0.f, right.z) * wish.x + engine::Vec3(ahead.x, 0.f, ahead.z) * wish.y) *
                        wantedSpeed(c);
  engine::Vec3 flat(velocity.x, 0.f, velocity.z);
  // With the defaults this is 30 m/s² on the ground and 30 * 0.3 = 9 m/s² in the air.
  const float accel = std::max(0.f, acceleration) * (grounded ? 1.f : std::clamp(airControl, 0.f, 1.f));
  flat = engine::math::moveTowards(flat, target, accel * dt);

  // Vertical: a jump from standing ground, else gravity (which also keeps it on the ground).
  float vy = velocity.y;
  // In toggle mode a jump press while low has already stood the player up in chooseStance, so
  // where there is room the same press also takes off here. At 6 m/s against a gravity of 18 the
  // jump rises 36 / 36 = 1 m.
  if (grounded && c.jumpPress && !crouched && !prone) {
    vy = std::max(0.f, jumpSpeed);
    jumping = true;
  }
  // Kept for the mean below. Standing still at 60 frames a second, vy goes from 0 to -0.3, which
  // presses the capsule down by 0.15 / 60 = 0.0025 m and lets the mover find the ground again.
  const float vyStart = vy;
  vy -= std::max(0.f, gravity) * dt;

  const float yBefore = transform().position().y;
  // The mean of the frame's start and end speed: the arc is the same at any frame rate.
  const int flags = bodyCapsule->move(engine::Vec3(flat.x * dt, (vyStart + vy) * 0.5f * dt, flat.z * dt));
  const bool wasGrounded = grounded;
  const engine::Vec3 moved = bodyCapsule->velocity();
  // Still rising means not grounded, even if the mover touches the ground in the take-off frame;
  // otherwise the jump would be cancelled at once.
  grounded = (flags & engine::CharacterMover::Below) != 0 && vy <= 0.f;
  if ((flags & engine::CharacterMover::Above) && vy > 0.f) vy = 0.f;
  if (grounded) vy = 0.f;
  // The horizontal part is what the mover reports rather than what was asked for, so the next
  // frame accelerates from the real motion. The vertical part stays the walker's own sum of jump
  // and gravity.
  velocity = engine::Vec3(moved.x, vy, moved.z);

  // Falling distance: from the highest point of this stretch in the air.
  const float y = transform().position().y;
  if (wasGrounded && !grounded) airTop_ = std::max(yBefore, y);
  if (!grounded) {
    airTop_ = std::max(airTop_, y);
    fallingDistance = std::max(0.f, airTop_ - y);
  } else {
    if (!wasGrounded) {
      // airTop_ still holds the peak here and is reset to the ground height just below, so the
      // order matters. A jump of 1 m on level ground gives a landing fall of about 1 m.
      landingFallDistance = std::max(0.f, airTop_ - y);
      jumping = false;
    }
    fallingDistance = 0.f;
    airTop_ = y;
  }

  speed = glm::length(engine::Vec2(moved.x, moved.z));
  moving = grounded && speed > kMovingSpeed;
  if (moving && stepLength > 0.f) {
    const float before = stepPhase;
    // Advances by distance, not time: 4 m/s with 0.8 m steps is 5 steps a second. The phase wraps
    // at 2π, and both passing π and wrapping change the half it lies in, so each sounds a step. It
    // keeps its value while the player stands.
    stepPhase = std::fmod(stepPhase + speed * dt / stepLength * kPi, 2.f * kPi);
    // A foot comes down at each half of the gait cycle.
    if (!footSteps.empty() && std::floor(before / kPi) != std::floor(stepPhase / kPi))
      if (auto* source = getComponent<engine::audio::AudioSource>())
        if (const auto& clip = footSteps[nextStep_++ % footSteps.size()]) source->playOneShot(clip, footStepVolume);
  }
  lean(c, dt);
}

}  // namespace kit
