#pragma once
// The physics world of one engine run: Bullet's collision world (no dynamics) holding
// every enabled collider, the layer matrix, ignored pairs, the queries and trigger entry.
//
// Poses: a collider's pose is taken when it joins the world and then in the Physics
// phase of every frame, for the colliders whose transform (or a parent) moved or whose
// shape fields changed. A collider at rest costs one look at its transform's version and
// its shape fields per frame (about 9 ns; no Bullet work, no allocation). Something moved
// during Update is seen by queries from the next Physics phase on, or at once after
// syncTransforms(); a collider added this frame is seen by queries at once.
//
// Queries:
//  - a collider is hit only if its layer is in the mask; triggers only when asked;
//  - a ray that starts inside a collider does not hit that collider (it hits only
//    surfaces it enters from outside); so an NPC's sight ray from inside its head skips the
//    head, while body parts it passes through from outside are hit;
//  - a sphere cast does not hit colliders the sphere already touches or overlaps at its start;
//  - rayCastAll returns hits in the order Bullet's broadphase ray walk visits them, not by
//    distance: depth first through its dynamic tree, then its fixed tree (every collider
//    here lives in the dynamic one). The order is the same for the same world and ray.
//  - ray tests against boxes, spheres and capsules are exact (our own, RayShape); sweeps use Bullet's.
//
// Trigger entries: the overlaps of every trigger are found in the Physics phase and handed to
// TriggerPairs, which reports the pairs that are new since the last frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/RaycastHit.h"

class btCollisionWorld;

namespace engine {

class Collider;

/// Whether a query hits trigger colliders.
enum class QueryTriggers { Ignore, Collide };

/// Longest cast, metres: longer (or infinite) distances are cut here to keep precision.
inline constexpr float kMaxCastDistance = 10000.f;

/// What a query may hit.
struct QueryFilter {
  uint32_t mask = kAllLayers;  ///< bit i = layer i
  QueryTriggers triggers = QueryTriggers::Ignore;
  /// Never hit this collider, nor those whose collisions with it are switched off.
  const Collider* self = nullptr;
  /// Never hit a collider on this object or under it: a shot from inside a character passes its
  /// own body, while characters whose collisions with that body are off are still struck.
  const Transform* notUnder = nullptr;
};

/// A collider pushing into a query shape.
struct Contact {
  Collider* collider = nullptr;
  Vec3 normal{0.f};  ///< world, unit: the way out for the query shape
  float depth = 0;   ///< metres of overlap, > 0
};

class PhysicsWorld final : public System {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void run(Engine& engine, Phase phase) override;

  // ---- layers and pairs ----
  LayerMatrix& layers() { return layers_; }
  const LayerMatrix& layers() const { return layers_; }
  /// Switches collisions between two colliders off (or back on): the mover passes,
  /// no trigger entry is reported. Kept until one of them is destroyed.
  void ignoreCollision(const Collider& a, const Collider& b, bool ignore = true);
  bool collisionIgnored(const Collider& a, const Collider& b) const;
  /// Their layers collide and the pair is not ignored.
  bool canCollide(const Collider& a, const Collider& b) const;

  // ---- queries (direction need not be unit; a zero direction or bad number hits nothing) ----
  std::optional<RaycastHit> rayCast(const Vec3& origin, const Vec3& direction, float maxDistance = kMaxCastDistance,
                                    const QueryFilter& filter = {});
  /// Every hit into `out` (cleared first; no allocation while it has room). Returns the count.
  size_t rayCastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                    float maxDistance = kMaxCastDistance, const QueryFilter& filter = {});
  std::vector<RaycastHit> rayCastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kMaxCastDistance,
                                     const QueryFilter& filter = {});
  /// Nearest hit of a sphere moved from `origin`; distance is how far its centre travelled.
  std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                       float maxDistance = kMaxCastDistance, const QueryFilter& filter = {});
  /// Nearest hit of an upright-or-not capsule (segment p1..p2, radius) moved along direction.
  std::optional<RaycastHit> capsuleCast(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                        float maxDistance, const QueryFilter& filter = {});
  /// A capsule sweep for character movement: like capsuleCast, but a surface the capsule
  /// already touches at the start blocks it when the sweep moves into that surface.
  std::optional<RaycastHit> sweepCapsule(const Vec3& p1, const Vec3& p2, float radius, const Vec3& direction,
                                         float distance, const QueryFilter& filter = {});
  /// Colliders touching or inside the sphere, each once, into `out` (cleared first).
  size_t overlapSphere(std::vector<Collider*>& out, const Vec3& center, float radius, const QueryFilter& filter = {});
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, const QueryFilter& filter = {});
  /// Colliders overlapping the capsule p1..p2 with how to get out of each, into `out` (cleared first).
  size_t capsuleContacts(std::vector<Contact>& out, const Vec3& p1, const Vec3& p2, float radius,
                         const QueryFilter& filter = {});

  /// Takes the current pose and shape of every collider now.
  void syncTransforms();
  /// Takes one collider's pose and shape now (the character mover after a move).
  void syncCollider(Collider& c);

  /// The Bullet world underneath, for benchmarks that compare with raw Bullet calls.
  btCollisionWorld& bulletWorld();

  // ---- used by Collider ----
  void add(Collider& c);
  void remove(Collider& c);
  void forget(const Collider& c);  ///< a destroyed collider: drop its ignored pairs

 private:
  struct Impl;
  friend struct Impl;
  void reportTriggers();
  Engine& engine_;
  LayerMatrix layers_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
