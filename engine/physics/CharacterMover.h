#pragma once
// A capsule that moves by sweeping: it slides along walls, climbs steps up to stepOffset,
// walks slopes up to slopeLimit, and never passes through what it hits, however thin,
// at any speed. It stays upright and is itself a collider (others' rays hit it).
// Triggers and pairs switched off with Physics::ignoreCollision do not block it.
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class CharacterMover : public Collider {
  KRV_COMPONENT(CharacterMover)
 public:
  enum CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };

  float radius = 0.5f;      ///< metres
  float height = 2.f;       ///< metres, end to end
  Vec3 center{0.f};         ///< local, metres
  float stepOffset = 0.3f;  ///< metres: the highest step it walks up
  float slopeLimit = 45.f;  ///< degrees: the steepest ground it walks up
  float skinWidth = 0.08f;  ///< metres kept between the capsule and what it touches

  /// Moves by `motion` (world, metres) as far as the world lets it. Returns the collision flags.
  int move(const Vec3& motion);
  /// Touched ground below during the last move.
  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return flags_; }
  /// What the last move achieved, metres per second of game time (zero for a frame of no time).
  Vec3 velocity() const { return velocity_; }

  ShapeDesc shapeDesc() const override {
    return {ShapeDesc::Kind::Capsule, center, Vec3(radius, height, 0.f), 1};
  }

 private:
  struct Capsule {
    Vec3 centre;      // world, metres
    float radius;     // metres
    float halfSegment;  // metres from the centre to each cap's sphere centre
  };
  Capsule capsule() const;
  std::optional<RaycastHit> sweep(const Capsule& c, const Vec3& dir, float distance, const QueryFilter& f);
  Vec3 slide(Capsule c, const Vec3& motion, bool sideways, const QueryFilter& f);
  /// Walks sideways with a step of up to `lift`; false when the step would land too high or too steep.
  bool walk(Capsule& c, const Vec3& sideways, float vertical, float lift, const QueryFilter& f);
  void depenetrate(Capsule& c, const QueryFilter& f);
  void classify(const RaycastHit& h, const Capsule& c);
  bool walkable(const Vec3& normal) const;
  Vec3 surfaceNormal(const RaycastHit& h, const Capsule& c, const QueryFilter& f);

  bool grounded_ = false;
  int flags_ = None;
  Vec3 velocity_{0.f};
  std::vector<Contact> contacts_;  // kept: moving allocates nothing
};

}  // namespace engine
