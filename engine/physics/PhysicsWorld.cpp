#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/Collider.h"

namespace engine {

namespace detail {
/// A collider's presence in the Bullet world.
struct PhysicsBody {
  Collider* collider = nullptr;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  uint64_t version = 0;  // transform version the pose was taken at
  ShapeSpec spec;
  Vec3 scale{1.f};
  size_t index = 0;  // in Impl::bodies
  bool trigger = false;
};
}  // namespace detail

using detail::PhysicsBody;

namespace {

constexpr float kMinSize = 1e-4f;     // metres; smaller shapes are grown to this
constexpr float kStartSkip = 1e-4f;   // metres; a cast hit this near its start is an overlap at the start
constexpr float kBoxMargin = 0.04f;   // Bullet's default, kept inside the box

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
PhysicsBody* bodyOf(const btCollisionObject* o) { return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr; }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float sane(float v) { return std::isfinite(v) ? std::fabs(v) : 0.f; }

uint64_t pairKeyLo(const Collider& a, const Collider& b) { return std::min(a.id(), b.id()); }
uint64_t pairKeyHi(const Collider& a, const Collider& b) { return std::max(a.id(), b.id()); }

std::unique_ptr<btCollisionShape> makeShape(const ShapeSpec& s, const Vec3& scale) {
  Vec3 sc(sane(scale.x), sane(scale.y), sane(scale.z));
  switch (s.kind) {
    case ShapeSpec::Kind::Box: {
      Vec3 half(std::max(sane(s.size.x) * sc.x * 0.5f, kMinSize), std::max(sane(s.size.y) * sc.y * 0.5f, kMinSize),
                std::max(sane(s.size.z) * sc.z * 0.5f, kMinSize));
      auto box = std::make_unique<btBoxShape>(toBt(half));
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
      return box;
    }
    case ShapeSpec::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(sane(s.size.x) * std::max({sc.x, sc.y, sc.z}), kMinSize));
    case ShapeSpec::Kind::Capsule: {
      int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
      float across = axis == 0 ? std::max(sc.y, sc.z) : axis == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y);
      float r = std::max(sane(s.size.x) * across, kMinSize);
      float cylinder = sane(s.size.y) * sc[axis] - 2.f * r;
      if (cylinder <= kMinSize) return std::make_unique<btSphereShape>(r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
  }
  return std::make_unique<btSphereShape>(kMinSize);
}

/// Narrow-phase probe: keeps the deepest contact of one pair.
struct DeepestContact : btManifoldResult {
  DeepestContact(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
  void addContactPoint(const btVector3& normalOnBInWorld, const btVector3&, btScalar depth) override {
    if (depth >= deepest) return;
    // Bullet may run the pair the other way round; the normal must push the query (A) out.
    bool swapped = m_manifoldPtr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
    deepest = depth;
    normal = swapped ? -normalOnBInWorld : normalOnBInWorld;
  }
  btScalar deepest = BT_LARGE_FLOAT;
  btVector3 normal{0, 0, 0};
};

}  // namespace

struct PhysicsWorld::Impl {
  struct PairKey {
    uint64_t lo, hi;
    Collider* a;  // the collider with id lo
    Collider* b;
    bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btNullPairCache pairCache;  // queries only: no pair bookkeeping for thousands of static colliders
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  std::vector<std::unique_ptr<PhysicsBody>> bodies;
  std::vector<PhysicsBody*> fresh;     // joined since the last full sync: fields may still change
  std::vector<PhysicsBody*> triggers;  // bodies whose collider is a trigger
  std::vector<std::pair<uint64_t, uint64_t>> ignored;  // sorted (lo id, hi id)
  std::vector<PairKey> overlapping, current;            // trigger pairs, sorted
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entries;
  btAlignedObjectArray<const btDbvtNode*> stack;  // tree walks reuse it: no allocation per query
  size_t insertsSinceRebuild = 0;

  Impl() { broadphase.m_deferedcollide = true; }

  bool isIgnored(const Collider& a, const Collider& b) const {
    if (ignored.empty()) return false;
    auto key = std::make_pair(pairKeyLo(a, b), pairKeyHi(a, b));
    return std::binary_search(ignored.begin(), ignored.end(), key);
  }

  bool accepts(const QueryFilter& f, const btCollisionObject* o) const {
    PhysicsBody* b = bodyOf(o);
    if (!b) return false;
    const Collider* c = b->collider;
    if (c == f.self) return false;
    if ((f.mask >> c->gameObject().layer() & 1u) == 0) return false;
    if (c->isTrigger && f.triggers == QueryTriggers::Ignore) return false;
    if (f.self && isIgnored(*f.self, *c)) return false;
    return true;
  }

  void takePose(PhysicsBody& b) {
    Transform& t = b.collider->transform();
    ShapeSpec spec = b.collider->shapeSpec();
    Vec3 scale = t.lossyScale();
    Quat rot = t.rotation();
    Vec3 pos = t.position() + rot * (spec.center * scale);
    b.version = t.version();
    if (!finite(pos) || !std::isfinite(rot.x + rot.y + rot.z + rot.w)) return;  // keep the last good pose
    if (!b.shape || !(spec == b.spec) || scale != b.scale) {
      b.shape = makeShape(spec, scale);
      b.object.setCollisionShape(b.shape.get());
      b.spec = spec;
      b.scale = scale;
    }
    b.object.setWorldTransform(btTransform(toBt(rot), toBt(pos)));
    if (b.object.getBroadphaseHandle()) world.updateSingleAabb(&b.object);
  }

  bool stale(const PhysicsBody& b) const {
    return b.collider->transform().version() != b.version || !(b.collider->shapeSpec() == b.spec);
  }

  void syncFresh() {
    for (PhysicsBody* b : fresh)
      if (stale(*b)) takePose(*b);
  }

  /// Calls f(body) for every body whose tree box overlaps lo..hi.
  template <class F>
  void forEachInBox(const btVector3& lo, const btVector3& hi, F&& f) {
    struct Visit : btDbvt::ICollide {
      F& fn;
      explicit Visit(F& g) : fn(g) {}
      void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        fn(*bodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
      }
    } visit(f);
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (btDbvt& set : broadphase.m_sets)
      if (set.m_root) set.collideTVNoStackAlloc(set.m_root, box, stack, visit);
  }

  /// Deepest overlap of `query` (shape at xf) with `other`; depth < 0 when they overlap.
  DeepestContact touch(const btCollisionObject& query, const btCollisionObject& other) {
    btCollisionObjectWrapper wa(nullptr, query.getCollisionShape(), &query, query.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, other.getCollisionShape(), &other, other.getWorldTransform(), -1, -1);
    DeepestContact probe(&wa, &wb);
    if (btCollisionAlgorithm* algo = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS)) {
      algo->processCollision(&wa, &wb, world.getDispatchInfo(), &probe);
      algo->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(algo);
    }
    return probe;
  }

  /// Nearest hit of a convex sweep. With skipStart, contacts at the very start (the shape
  /// already touching or inside) are left out; without, they count when the sweep moves
  /// into the surface (character movement).
  std::optional<RaycastHit> sweep(const btConvexShape& shape, const btQuaternion& rot, const Vec3& origin,
                                  const Vec3& dir, float length, const QueryFilter& f, bool skipStart) {
    struct Nearest : btCollisionWorld::ClosestConvexResultCallback {
      const Impl& m;
      const QueryFilter& f;
      btVector3 dir;
      float length;
      bool skipStart;
      Nearest(const Impl& i, const QueryFilter& q, const btVector3& from, const btVector3& to, const btVector3& d,
              float len, bool skip)
          : ClosestConvexResultCallback(from, to), m(i), f(q), dir(d), length(len), skipStart(skip) {}
      bool needsCollision(btBroadphaseProxy* p) const override {
        return m.accepts(f, static_cast<btCollisionObject*>(p->m_clientObject));
      }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (skipStart && r.m_hitFraction * length <= kStartSkip) return m_closestHitFraction;
        if (n.dot(dir) >= 0) return m_closestHitFraction;  // moving away from it or along it
        m_closestHitFraction = r.m_hitFraction;
        m_hitCollisionObject = r.m_hitCollisionObject;
        m_hitNormalWorld = n;
        m_hitPointWorld = r.m_hitPointLocal;
        return r.m_hitFraction;
      }
    };
    syncFresh();
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    Nearest cb(*this, f, from, to, toBt(dir), length, skipStart);
    world.convexSweepTest(&shape, btTransform(rot, from), btTransform(rot, to), cb, 0.f);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit h;
    h.distance = cb.m_closestHitFraction * length;
    h.point = toVec(cb.m_hitPointWorld);
    h.normal = math::normalized(toVec(cb.m_hitNormalWorld));
    h.collider = bodyOf(cb.m_hitCollisionObject)->collider;
    return h;
  }

  void queryBox(const btCollisionObject& q, btVector3& lo, btVector3& hi) const {
    q.getCollisionShape()->getAabb(q.getWorldTransform(), lo, hi);
  }
};

// ---- set-up ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  layers_.load(engine.settings("physics"), engine.log());
  engine.addSystem(*this, Phase::Physics, 0);
}

PhysicsWorld::~PhysicsWorld() {
  engine_.removeSystem(*this);
  for (auto& b : impl_->bodies) {
    impl_->world.removeCollisionObject(&b->object);
    b->collider->body_ = nullptr;
  }
}

btCollisionWorld& PhysicsWorld::bulletWorld() { return impl_->world; }

void PhysicsWorld::add(Collider& c) {
  if (c.body_) return;
  auto body = std::make_unique<PhysicsBody>();
  PhysicsBody& b = *body;
  b.collider = &c;
  b.index = impl_->bodies.size();
  b.object.setUserPointer(&b);
  impl_->takePose(b);
  impl_->world.addCollisionObject(&b.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.trigger = c.isTrigger;
  if (b.trigger) impl_->triggers.push_back(&b);
  impl_->fresh.push_back(&b);
  impl_->bodies.push_back(std::move(body));
  c.body_ = &b;
  c.world_ = this;
  ++impl_->insertsSinceRebuild;
}

void PhysicsWorld::remove(Collider& c) {
  PhysicsBody* b = c.body_;
  if (!b) return;
  Impl& m = *impl_;
  m.world.removeCollisionObject(&b->object);
  auto drop = [b](std::vector<PhysicsBody*>& v) { v.erase(std::remove(v.begin(), v.end(), b), v.end()); };
  drop(m.fresh);
  drop(m.triggers);
  uint64_t id = c.id();
  m.overlapping.erase(std::remove_if(m.overlapping.begin(), m.overlapping.end(),
                                     [id](const Impl::PairKey& p) { return p.lo == id || p.hi == id; }),
                      m.overlapping.end());
  size_t i = b->index;
  if (i + 1 != m.bodies.size()) {
    std::swap(m.bodies[i], m.bodies.back());
    m.bodies[i]->index = i;
  }
  c.body_ = nullptr;
  m.bodies.pop_back();
}

void PhysicsWorld::forget(const Collider& c) {
  uint64_t id = c.id();
  auto& v = impl_->ignored;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id || p.second == id; }), v.end());
}

// ---- the frame ------------------------------------------------------------------------------

void PhysicsWorld::syncTransforms() {
  Impl& m = *impl_;
  for (auto& bp : m.bodies) {
    PhysicsBody& b = *bp;
    if (m.stale(b)) m.takePose(b);
    if (b.collider->isTrigger != b.trigger) {
      b.trigger = b.collider->isTrigger;
      if (b.trigger) m.triggers.push_back(&b);
      else m.triggers.erase(std::remove(m.triggers.begin(), m.triggers.end(), &b), m.triggers.end());
    }
  }
  m.fresh.clear();
  // After a burst of new colliders (a scene load, the test city) rebuild the tree once;
  // incremental inserts leave it looser than a top-down build.
  if (m.insertsSinceRebuild > 64) {
    for (btDbvt& set : m.broadphase.m_sets) set.optimizeTopDown();
    m.insertsSinceRebuild = 0;
  }
}

void PhysicsWorld::syncCollider(Collider& c) {
  if (c.body_) impl_->takePose(*c.body_);
}

void PhysicsWorld::run(Engine&, Phase) {
  syncTransforms();
  reportTriggers();
}

void PhysicsWorld::reportTriggers() {
  Impl& m = *impl_;
  m.current.clear();
  for (PhysicsBody* t : m.triggers) {
    Collider& tc = *t->collider;
    int tl = tc.gameObject().layer();
    btVector3 lo, hi;
    m.queryBox(t->object, lo, hi);
    m.forEachInBox(lo, hi, [&](PhysicsBody& o) {
      Collider& oc = *o.collider;
      if (&o == t || &oc.gameObject() == &tc.gameObject()) return;
      if (!layers_.collide(tl, oc.gameObject().layer()) || m.isIgnored(tc, oc)) return;
      if (m.touch(t->object, o.object).deepest >= 0) return;
      Collider* a = tc.id() < oc.id() ? &tc : &oc;
      Collider* b = a == &tc ? &oc : &tc;
      m.current.push_back({a->id(), b->id(), a, b});
    });
  }
  std::sort(m.current.begin(), m.current.end());
  m.current.erase(std::unique(m.current.begin(), m.current.end()), m.current.end());

  m.entries.clear();
  for (auto it = m.current.begin(), prev = m.overlapping.begin(); it != m.current.end(); ++it) {
    while (prev != m.overlapping.end() && *prev < *it) ++prev;
    if (prev != m.overlapping.end() && *prev == *it) continue;
    // The trigger's side hears first.
    bool aFirst = it->a->isTrigger || !it->b->isTrigger;
    m.entries.emplace_back(aFirst ? it->a : it->b, aFirst ? it->b : it->a);
  }
  m.overlapping.swap(m.current);
  // Handlers may disable or destroy colliders; each side is asked only while both are still here.
  for (auto& [first, second] : m.entries) {
    if (!first || !second || !first->registered() || !second->registered()) continue;
    first->sendTriggerEnter(*second);
    if (first && second && second->registered()) second->sendTriggerEnter(*first);
  }
  m.entries.clear();
}

// ---- layers and pairs -----------------------------------------------------------------------

void PhysicsWorld::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
  if (&a == &b) return;
  auto key = std::make_pair(pairKeyLo(a, b), pairKeyHi(a, b));
  auto& v = impl_->ignored;
  auto it = std::lower_bound(v.begin(), v.end(), key);
  bool present = it != v.end() && *it == key;
  if (ignore && !present) v.insert(it, key);
  if (!ignore && present) v.erase(it);
  const_cast<Collider&>(a).world_ = this;
  const_cast<Collider&>(b).world_ = this;
}

bool PhysicsWorld::collisionIgnored(const Collider& a, const Collider& b) const { return impl_->isIgnored(a, b); }

bool PhysicsWorld::canCollide(const Collider& a, const Collider& b) const {
  return layers_.collide(a.gameObject().layer(), b.gameObject().layer()) && !impl_->isIgnored(a, b);
}

// ---- queries --------------------------------------------------------------------------------

namespace {

/// Origin and unit direction of a cast, or false for input that cannot make one.
bool castSetup(const Vec3& origin, const Vec3& direction, float& maxDistance, Vec3& unit) {
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f) return false;
  float len = glm::length(direction);
  if (!(len > 1e-12f)) return false;
  unit = direction / len;
  maxDistance = std::min(maxDistance, kMaxCastDistance);
  return true;
}

Vec3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
  btVector3 w = inWorld ? n : o->getWorldTransform().getBasis() * n;
  return math::normalized(toVec(w));
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::rayCast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                const QueryFilter& filter) {
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir)) return std::nullopt;
  impl_->syncFresh();
  struct Nearest : btCollisionWorld::RayResultCallback {
    const Impl& m;
    const QueryFilter& f;
    btVector3 normal{0, 0, 0};
    Nearest(const Impl& i, const QueryFilter& q) : m(i), f(q) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      return m.accepts(f, static_cast<btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb(*impl_, filter);
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit h;
  h.distance = cb.m_closestHitFraction * maxDistance;
  h.point = origin + dir * h.distance;
  h.normal = math::normalized(toVec(cb.normal));
  h.collider = bodyOf(cb.m_collisionObject)->collider;
  return h;
}

size_t PhysicsWorld::rayCastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                                float maxDistance, const QueryFilter& filter) {
  out.clear();
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir)) return 0;
  impl_->syncFresh();
  struct All : btCollisionWorld::RayResultCallback {
    const Impl& m;
    const QueryFilter& f;
    std::vector<RaycastHit>& hits;
    Vec3 origin, dir;
    float length;
    All(const Impl& i, const QueryFilter& q, std::vector<RaycastHit>& h, Vec3 o, Vec3 d, float l)
        : m(i), f(q), hits(h), origin(o), dir(d), length(l) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      return m.accepts(f, static_cast<btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      RaycastHit h;
      h.distance = r.m_hitFraction * length;
      h.point = origin + dir * h.distance;
      h.normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
      h.collider = bodyOf(r.m_collisionObject)->collider;
      hits.push_back(h);
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;  // keep the whole ray open
    }
  } cb(*impl_, filter, out, origin, dir, maxDistance);
  impl_->world.rayTest(toBt(origin), toBt(origin + dir * maxDistance), cb);
  return out.size();
}

std::vector<RaycastHit> PhysicsWorld::rayCastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 const QueryFilter& filter) {
  std::vector<RaycastHit> out;
  rayCastAll(out, origin, direction, maxDistance, filter);
  return out;
}

namespace {
/// Capsule along p1..p2: its centre, the rotation taking +y onto the segment, and the
/// length of its straight part.
void capsulePose(const Vec3& p1, const Vec3& p2, Vec3& center, btQuaternion& rot, float& cylinder) {
  center = (p1 + p2) * 0.5f;
  Vec3 axis = p2 - p1;
  cylinder = glm::length(axis);
  Quat q = cylinder > 1e-6f ? math::fromToRotation(Vec3(0, 1, 0), axis / cylinder) : math::identity();
  rot = toBt(q);
}
}  // namespace

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float maxDistance, const QueryFilter& filter) {
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir) || !std::isfinite(radius)) return std::nullopt;
  btSphereShape sphere(std::max(radius, kMinSize));
  return impl_->sweep(sphere, btQuaternion::getIdentity(), origin, dir, maxDistance, filter, true);
}

std::optional<RaycastHit> PhysicsWorld::capsuleCast(const Vec3& p1, const Vec3& p2, float radius,
                                                    const Vec3& direction, float maxDistance,
                                                    const QueryFilter& filter) {
  Vec3 dir, center;
  if (!finite(p2) || !castSetup(p1, direction, maxDistance, dir) || !std::isfinite(radius)) return std::nullopt;
  btQuaternion rot;
  float cylinder;
  capsulePose(p1, p2, center, rot, cylinder);
  btCapsuleShape capsule(std::max(radius, kMinSize), cylinder);
  return impl_->sweep(capsule, rot, center, dir, maxDistance, filter, true);
}

std::optional<RaycastHit> PhysicsWorld::sweepCapsule(const Vec3& p1, const Vec3& p2, float radius,
                                                     const Vec3& direction, float distance,
                                                     const QueryFilter& filter) {
  Vec3 dir, center;
  if (!finite(p2) || !castSetup(p1, direction, distance, dir) || !std::isfinite(radius)) return std::nullopt;
  btQuaternion rot;
  float cylinder;
  capsulePose(p1, p2, center, rot, cylinder);
  btCapsuleShape capsule(std::max(radius, kMinSize), cylinder);
  return impl_->sweep(capsule, rot, center, dir, distance, filter, false);
}

size_t PhysicsWorld::overlapSphere(std::vector<Collider*>& out, const Vec3& center, float radius,
                                   const QueryFilter& filter) {
  out.clear();
  if (!finite(center) || !std::isfinite(radius) || radius < 0.f) return 0;
  Impl& m = *impl_;
  m.syncFresh();
  btSphereShape sphere(std::max(radius, kMinSize));
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  btVector3 lo, hi;
  m.queryBox(query, lo, hi);
  m.forEachInBox(lo, hi, [&](PhysicsBody& b) {
    if (!m.accepts(filter, &b.object)) return;
    if (m.touch(query, b.object).deepest <= 0) out.push_back(b.collider);
  });
  return out.size();
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, const QueryFilter& filter) {
  std::vector<Collider*> out;
  overlapSphere(out, center, radius, filter);
  return out;
}

size_t PhysicsWorld::capsuleContacts(std::vector<Contact>& out, const Vec3& p1, const Vec3& p2, float radius,
                                     const QueryFilter& filter) {
  out.clear();
  if (!finite(p1) || !finite(p2) || !std::isfinite(radius) || radius <= 0.f) return 0;
  Impl& m = *impl_;
  m.syncFresh();
  Vec3 center;
  btQuaternion rot;
  float cylinder;
  capsulePose(p1, p2, center, rot, cylinder);
  btCapsuleShape capsule(radius, cylinder);
  btCollisionObject query;
  query.setCollisionShape(&capsule);
  query.setWorldTransform(btTransform(rot, toBt(center)));
  btVector3 lo, hi;
  m.queryBox(query, lo, hi);
  m.forEachInBox(lo, hi, [&](PhysicsBody& b) {
    if (!m.accepts(filter, &b.object)) return;
    DeepestContact c = m.touch(query, b.object);
    if (c.deepest < 0) out.push_back({b.collider, math::normalized(toVec(c.normal)), -c.deepest});
  });
  return out.size();
}

}  // namespace engine
