#pragma once
// An arcade vehicle (car, van, scooter or bike alike), on the vehicle's object, driven by the
// player seated in it. It speeds up, brakes, reverses once stopped, steers by speed and slides
// to a halt on the handbrake; it moves by sweeping its body against the world's colliders, so
// it stops at a wall at any frame rate and scrapes along one it meets at an angle. It keeps its
// height: the streets are flat.
//
// Controls, from the driver's input record (the one the walker reads): moveY forward is the
// accelerator and back the brake (and reverse once stopped), the record's right and left
// triggers press them too; moveX steers; jumpHold is the handbrake.
//
// Figures (metres, seconds, m/s, m/s²) come from vehicle catalogue entry `catalogueIndex` at
// start when it is 0 or more, else stay as the scene sets them:
//  - speed moves towards the top speed at `acceleration` (forward) or towards `reverseSpeed`
//    (backward), falls at `braking` on the brake, at `rollingDrag` with no pedal and at
//    `handbrakeDeceleration` on the handbrake (which also takes the drive away);
//  - the circle driven at full lock has the radius max(turnRadius, speed² / grip): tight when
//    slow, wider the faster it goes; the handbrake tightens it by `handbrakeTurn` (a slide).
// Time is cut into steps of at most 1/120 s, so the figures hold at any frame rate.
//
// The body: `body`, a BoxCollider under the vehicle (its own, not a trigger), is what bullets,
// triggers and walkers meet. It moves as a row of capsules lying along its length (their radius
// is the box's half width or its height above a 0.15 m ground clearance, whichever is smaller),
// so the corners are slightly rounded and kerbs lower than the clearance pass under it.
//
// The driver: at start the vehicle seats `driver` (the on-foot player object, made active) at
// `seat`: its walker, model and iron sights are off, its lean collider too, its body capsule
// shrinks to `seatedHeight` above the seat (so enemies see and hit the driver through the
// windows, over the doors, while the bodywork stops their bullets), and it is untagged while it
// sits, so triggers that wait for the player on foot (spawn points, the change point) do not take
// the car for him. Its input record, hit points, pause and coin pickups go on as ever, and NPCs
// keep finding the same player object. getOut() parks the car and puts the driver back on his
// feet beside the driver's door (the other door, behind or ahead when that is blocked), facing
// the car's way, with his view turned the same way.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace kit {

class InputRecord;
class Player;
class PlayerWalker;

class Vehicle : public engine::Component {
  KRV_COMPONENT(Vehicle)
 public:
  // ---- figures (from the catalogue when catalogueIndex >= 0) ----
  int catalogueIndex = -1;           ///< entry of catalogue/vehicles.json; below 0: the fields below
  float topSpeed = 30.f;             ///< m/s forward
  float reverseSpeed = 5.f;          ///< m/s backward
  float acceleration = 6.f;          ///< m/s² at full throttle (forward and backward)
  float braking = 9.f;               ///< m/s² at full brake
  float turnRadius = 5.5f;           ///< metres at full lock and low speed
  float grip = 8.f;                  ///< m/s²: the most sideways pull a turn may take
  // ---- handling of this game ----
  float rollingDrag = 1.5f;          ///< m/s² with no pedal pressed
  float handbrakeDeceleration = 7.f;  ///< m/s² while the handbrake is held
  float handbrakeTurn = 1.6f;        ///< turn rate factor while sliding on the handbrake
  float steerSpeed = 3.f;            ///< share of full lock per second the steering turns in
  float steerReturn = 5.f;           ///< share of full lock per second it comes back to the middle
  float wheelRadius = 0.35f;         ///< metres, for the wheels' spin
  float wheelBase = 2.8f;            ///< metres between the axles, for the front wheels' angle
  float seatedHeight = 0.75f;        ///< metres of the driver's body capsule above the seat
  // ---- parts (set by the scene or the game) ----
  engine::Ref<engine::BoxCollider> body;          ///< the bodywork; empty: the first box under the vehicle
  engine::Ref<engine::GameObject> driver;         ///< the player object seated at start
  engine::Ref<engine::GameObject> seat;           ///< where the driver's feet go; empty: the vehicle's origin
  std::vector<engine::Ref<engine::GameObject>> frontWheels;  ///< turned by the steering about their Y
  engine::Ref<engine::audio::AudioSource> engineSound;  ///< looping; its pitch rises with speed
  engine::Ref<engine::audio::AudioSource> skidSound;    ///< while the tyres slide

  // ---- state ----
  float speed = 0.f;       ///< m/s along the heading, + forward
  float steer = 0.f;       ///< -1 (full left) .. 1 (full right), as the wheels are turned now
  float throttle = 0.f;    ///< 0..1 this frame
  float brake = 0.f;       ///< 0..1 this frame
  bool handbrake = false;  ///< held this frame (or parked)
  bool sliding = false;    ///< the tyres slide (handbrake at speed, or a wall scraped)
  float wheelSpin = 0.f;   ///< degrees per second the wheels turn about their axles
  bool parked = false;     ///< left by its driver: it stands still and reads no controls

  /// Whether a player sits in it and drives it.
  bool driven() const;
  /// The vehicle a collider belongs to (on its object or above it), or null.
  static Vehicle* of(const engine::Collider& collider);
  /// The radius of the circle driven at full lock at `speed` (m/s).
  float turningRadius(float speed) const;
  /// Parks the vehicle and lets its driver out (see above). Does nothing once parked.
  void getOut();

 protected:
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  struct Controls {
    float throttle = 0, brake = 0, steer = 0;
    bool handbrake = false;
  };
  struct Shape {
    engine::Vec3 centre;      // world, the box centre
    engine::Vec3 ahead, side;  // world, unit, flat
    float radius = 0, halfSegment = 0, halfWidth = 0, halfLength = 0;
    int count = 0;             // capsules side by side
  };
  Controls controls() const;
  void step(const Controls& c, float h);
  float nextSpeed(const Controls& c, float h) const;
  bool shape(Shape& s) const;
  void capsule(const Shape& s, int i, engine::Vec3& p1, engine::Vec3& p2) const;
  engine::QueryFilter filter() const;
  void depenetrate();
  void move(engine::Vec3 motion);
  void seatDriver();
  void placeDriver();
  void release();
  bool clearFor(const engine::Vec3& feet, float radius, float height, const engine::Collider* self);
  void turnViewTo(const engine::Quat& heading, const engine::Vec3& feet);
  void showMotion();

  engine::Ref<InputRecord> input_;
  engine::Ref<Player> player_;
  engine::Ref<PlayerWalker> walker_;
  bool seated_ = false;
  std::string driverTag_;           // the tag it had before it sat down
  float capsuleHeight_ = 0.f;       // the body capsule before it sat down
  engine::Vec3 capsuleCenter_{0.f};
  std::vector<engine::Ref<engine::Component>> switchedOff_;  // what sitting down switched off
  std::vector<engine::Ref<engine::Collider>> ignored_;       // the driver's colliders the body passes
  engine::Ref<engine::GameObject> hiddenModel_;  // the driver's model, hidden while he sits
  std::vector<engine::Contact> contacts_;  // kept: a frame allocates nothing
};

}  // namespace kit
