/*
 * Mirrors the enabled colliders as Bullet collision objects and answers rays, sweeps and overlaps
 * on them. Bullet supplies the tree and the convex tests; rays use RayShape for their exact hit.
 * Each Physics phase first copies changed transforms and shapes into the bodies, then looks for
 * trigger overlaps, which therefore see this frame's poses. Between those syncs a query refreshes
 * only colliders added since the last one; a caller that moves an older collider and needs it
 * found at once must call syncCollider(). Queries share scratch stacks inside Impl, so they change
 * state and must not be nested or run in parallel.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/Collider.h"
#include "engine/physics/RayShape.h"
#include "engine/physics/TriggerPairs.h"

namespace engine {

namespace detail {
/// A collider's presence in the Bullet world.
struct PhysicsBody {
  // Rays are tested against this, sweeps and overlaps against the Bullet shape below; takePose()
  // rebuilds both together so they stay the same size.
  RayShape ray;
  Collider* collider = nullptr;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  uint64_t version = 0;  // transform version the pose was taken at
  // The description and scale the present shapes were built from, compared in takePose() to tell a
  // mere move from a resize.
  ShapeDesc desc;
  Vec3 scale{1.f};
  size_t index = 0;  // in Impl::bodies
  bool trigger = false;
};
}  // namespace detail

using detail::PhysicsBody;

namespace {

constexpr float kMinSize = kMinShapeSize;  // metres; smaller shapes are grown to this
constexpr float kStartSkip = 1e-4f;   // metres; a cast hit this near its start is an overlap at the start
constexpr float kBoxMargin = 0.04f;   // Bullet's default, kept inside the box

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
PhysicsBody* bodyOf(const btCollisionObject* o) { return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr; }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The smaller id goes first, so (a, b) and (b, a) give the same key: ids 7 and 3 make (3, 7)
// either way.
uint64_t pairKeyLo(const Collider& a, const Collider& b) { return std::min(a.id(), b.id()); }
uint64_t pairKeyHi(const Collider& a, const Collider& b) { return std::max(a.id(), b.id()); }

/// Bullet's shape for the sweeps and overlaps, the same size as the one rays are tested on.
std::unique_ptr<btCollisionShape> makeShape(const RayShape& ray) {
  switch (ray.kind) {
    case ShapeDesc::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(toBt(ray.half));
      // Bullet counts the margin as part of the box, so a thin box needs a smaller one than the
      // default. A least half extent of 0.05 gives 0.025; a half extent of 1 on all axes keeps
      // 0.04.
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({ray.half.x, ray.half.y, ray.half.z})));
      return box;
    }
    case ShapeDesc::Kind::Sphere:
      return std::make_unique<btSphereShape>(ray.radius);
    case ShapeDesc::Kind::Capsule: {
      // Bullet's capsule height leaves out the caps: a half segment of 0.5 with radius 0.5 is a
      // cylinder of 1 and stands 2 metres end to end.
      const float cylinder = 2.f * ray.halfSegment;
      if (ray.axis == 0) return std::make_unique<btCapsuleShapeX>(ray.radius, cylinder);
      if (ray.axis == 2) return std::make_unique<btCapsuleShapeZ>(ray.radius, cylinder);
      return std::make_unique<btCapsuleShape>(ray.radius, cylinder);
    }
  }
  return std::make_unique<btSphereShape>(kMinSize);
}

/// Exact entry of a ray into a body's shape, in world space: the shape's own test in its frame.
bool rayBody(const PhysicsBody& b, const btVector3& from, const btVector3& dir, float maxLen, float& t,
             btVector3& normal) {
  const btTransform& xf = b.object.getWorldTransform();
  const btMatrix3x3& basis = xf.getBasis();
  // A vector times the matrix multiplies by its transpose, which for a rotation is the inverse.
  // Rotation keeps lengths, so the distance found in the body's frame holds in world space too.
  const btVector3 o = (from - xf.getOrigin()) * basis;  // into the body's frame
  const btVector3 d = dir * basis;
  Vec3 n;
  if (!b.ray.rayEntry(toVec(o), toVec(d), maxLen, t, n)) return false;
  normal = basis * toBt(n);
  return true;
}

/// Broadphase ray walk over Bullet's tree; the test per collider is ours.
struct RayWalk : btBroadphaseRayCallback {
  RayWalk(const btVector3& dir, float length) {
    for (int i = 0; i < 3; ++i) {
      // Bullet's tree walk reads these three members and leaves it to the caller to fill them. A
      // zero component gets a huge inverse instead of a division by zero, so the slab test on that
      // axis depends only on whether the start lies between the two planes.
      m_rayDirectionInverse[i] = dir[i] == 0.f ? BT_LARGE_FLOAT : 1.f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.f;
    }
    m_lambda_max = length;
  }
};

/// Narrow-phase probe: keeps the deepest contact of one pair.
struct DeepestContact : btManifoldResult {
  DeepestContact(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
  void addContactPoint(const btVector3& normalOnBInWorld, const btVector3&, btScalar depth) override {
    // Bullet's depth is a signed distance, negative when the shapes overlap, so the smallest value
    // is the deepest contact. Starting from a huge number means a pair with no contact at all
    // reads as apart.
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

// The members are built in this order because the dispatcher needs the configuration, and the
// world needs both of them and the broadphase. Destruction runs the other way, so the bodies go
// before the Bullet world does; every object must have been taken out of that world by then, which
// the destructor of PhysicsWorld sees to.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btNullPairCache pairCache;  // queries only: no pair bookkeeping for thousands of static colliders
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  /// What the per-frame check reads, packed so that a city of resting colliders costs
  /// little more than one look at each transform: same index as `bodies`.
  struct Watch {
    const Transform* transform;
    const Collider* collider;
    uint64_t version;
    ShapeDesc desc;
    bool trigger;
  };
  std::vector<std::unique_ptr<PhysicsBody>> bodies;
  std::vector<Watch> watch;
  std::vector<PhysicsBody*> fresh;     // joined since the last full sync: fields may still change
  std::vector<PhysicsBody*> triggers;  // bodies whose collider is a trigger
  std::vector<std::pair<uint64_t, uint64_t>> ignored;  // sorted (lo id, hi id)
  TriggerPairs triggerPairs;
  btAlignedObjectArray<const btDbvtNode*> stack;  // tree walks reuse it: no allocation per query
  std::vector<std::pair<const btDbvtNode*, float>> rayStack;  // nearest-ray walk: node, entry distance
  size_t insertsSinceRebuild = 0;

  Impl() {
    // With this set, Bullet does not search the tree for new pairs whenever a proxy is added or
    // moved. The null pair cache would throw such pairs away, so the search would be wasted.
    broadphase.m_deferedcollide = true;
    rayStack.reserve(256);
  }

  bool isIgnored(const Collider& a, const Collider& b) const {
    if (ignored.empty()) return false;
    auto key = std::make_pair(pairKeyLo(a, b), pairKeyHi(a, b));
    // Works only while the list stays sorted, which ignoreCollision() keeps up by inserting at the
    // lower bound.
    return std::binary_search(ignored.begin(), ignored.end(), key);
  }

  bool accepts(const QueryFilter& f, const btCollisionObject* o) const {
    PhysicsBody* b = bodyOf(o);
    if (!b) return false;
    const Collider* c = b->collider;
    // The checks read the collider as it is now, so a changed layer or trigger flag counts for
    // queries at once, before the next sync. A mask of 8, for example, has only bit 3 set and lets
    // through layer 3 alone.
    if (c == f.self) return false;
    if ((f.mask >> c->gameObject().layer() & 1u) == 0) return false;
    if (c->isTrigger && f.triggers == QueryTriggers::Ignore) return false;
    if (f.self && isIgnored(*f.self, *c)) return false;
    if (f.notUnder && c->transform().isChildOf(*f.notUnder)) return false;
    return true;
  }

  void takePose(PhysicsBody& b) {
    Transform& t = b.collider->transform();
    ShapeDesc desc = b.collider->shapeDesc();
    Vec3 scale = t.lossyScale();
    Quat rot = t.rotation();
    Vec3 pos = t.position() + rot * (desc.center * scale);
    // Noted before the pose is checked, so a transform that is not finite counts as seen, and its
    // version alone does not bring the body back here every frame.
    b.version = t.version();
    if (!finite(pos) || !std::isfinite(rot.x + rot.y + rot.z + rot.w)) return;  // keep the last good pose
    // A new shape costs an allocation, so one is made only for a first pose or a changed
    // description or scale. Plain movement goes straight on to setting the transform.
    if (!b.shape || !(desc == b.desc) || scale != b.scale) {
      b.ray = RayShape::of(desc, scale);
      b.shape = makeShape(b.ray);
      b.object.setCollisionShape(b.shape.get());
      b.desc = desc;
      b.scale = scale;
    }
    b.object.setWorldTransform(btTransform(toBt(rot), toBt(pos)));
    // A body that is not in the world yet has no broadphase handle; adding it computes its box
    // then. For one already there the tree must be told, or queries would keep looking for it at
    // its old place.
    if (b.object.getBroadphaseHandle()) world.updateSingleAabb(&b.object);
  }

  bool stale(const PhysicsBody& b) const {
    return b.collider->transform().version() != b.version || !(b.collider->shapeDesc() == b.desc);
  }

  void syncFresh() {
    // Queries call this first, so a collider added and then moved or resized in the same frame is
    // found where it is now. Checking just this short list spares each query a look at every
    // collider in the world.
    for (PhysicsBody* b : fresh)
      if (stale(*b)) retake(*b);
  }
  void retake(PhysicsBody& b) {
    // The watch entry is updated along with the body; otherwise the next full sync would see the
    // old version there and take the same pose a second time.
    takePose(b);
    watch[b.index].version = b.version;
    watch[b.index].desc = b.desc;
  }

  /// Calls f(body) for every body whose tree box overlaps lo..hi.
  template <class F>
  void forEachInBox(const btVector3& lo, const btVector3& hi, F&& f) {
    // Adapts the callable to Bullet's visitor interface. The walk uses the shared stack, so f must
    // not start another box walk: that would clear the stack, and the outer walk would miss the
    // rest of the tree.
    struct Visit : btDbvt::ICollide {
      F& fn;
      explicit Visit(F& g) : fn(g) {}
      void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        fn(*bodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
      }
    } visit(f);
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // The broadphase keeps two trees, one for proxies that moved lately and one for those at rest,
    // and a body may be in either.
    for (btDbvt& set : broadphase.m_sets)
      if (set.m_root) set.collideTVNoStackAlloc(set.m_root, box, stack, visit);
  }

  /// Deepest overlap of `query` (shape at xf) with `other`; depth < 0 when they overlap.
  DeepestContact touch(const btCollisionObject& query, const btCollisionObject& other) {
    btCollisionObjectWrapper wa(nullptr, query.getCollisionShape(), &query, query.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, other.getCollisionShape(), &other, other.getWorldTransform(), -1, -1);
    DeepestContact probe(&wa, &wb);
    // If no algorithm comes back, the probe keeps its huge starting value, which callers read as
    // no overlap.
    if (btCollisionAlgorithm* algo = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS)) {
      algo->processCollision(&wa, &wb, world.getDispatchInfo(), &probe);
      // The dispatcher hands out the algorithm in memory of its own, so it is destroyed by hand
      // and its block given back, never deleted.
      algo->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(algo);
    }
    return probe;
  }

  /// Walks the tree nearest first along from + dir * t, t in 0..limit(), with every box grown
  /// by `grow`; visit(body) is called for leaves and may shrink the limit.
  template <class Limit, class Visit>
  void walkRay(const btVector3& from, const btVector3& dir, const btVector3& grow, Limit&& limit, Visit&& visit) {
    btVector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = dir[i] == 0.f ? BT_LARGE_FLOAT : 1.f / dir[i];
    // Narrows the stretch of the ray inside the box axis by axis; t becomes the entry distance, or
    // 0 when the ray starts inside. On an axis with direction 1 and start 0, a box from 2 to 4
    // under limit 3 leaves 2 to 3, a hit at 2; under limit 1.5 nothing is left and the box is
    // passed over.
    auto entry = [&](const btDbvtVolume& v, float& t) {
      float t0 = 0.f, t1 = limit();
      for (int i = 0; i < 3; ++i) {
        float a = (v.Mins()[i] - grow[i] - from[i]) * inv[i], b = (v.Maxs()[i] + grow[i] - from[i]) * inv[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
      }
      t = t0;
      return true;
    };
    // One stack serves all walks, so visit() must not begin another: clearing it here would end
    // the outer walk early.
    rayStack.clear();
    for (btDbvt& set : broadphase.m_sets)
      if (set.m_root) rayStack.push_back({set.m_root, 0.f});
    while (!rayStack.empty()) {
      auto [node, t] = rayStack.back();
      rayStack.pop_back();
      // The limit may have shrunk since this node was pushed, so a box that was worth entering
      // then can now lie behind the best hit.
      if (t > limit()) continue;
      if (node->isleaf()) {
        visit(*bodyOf(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject)));
        continue;
      }
      float ta = 0.f, tb = 0.f;
      bool ha = entry(node->childs[0]->volume, ta), hb = entry(node->childs[1]->volume, tb);
      // The farther child goes on the stack first, so the nearer one is walked first.
      if (ha && hb && ta < tb) {
        rayStack.push_back({node->childs[1], tb});
        rayStack.push_back({node->childs[0], ta});
      } else {
        if (ha) rayStack.push_back({node->childs[0], ta});
        if (hb) rayStack.push_back({node->childs[1], tb});
      }
    }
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
        // Returning the present fraction unchanged leaves the best hit as it was. Over a length of
        // 10, a hit at fraction 0.000005 is 0.00005 metres from the start and is left out.
        if (skipStart && r.m_hitFraction * length <= kStartSkip) return m_closestHitFraction;
        // Lets a capsule glide along what it touches: moving along (1, 0, 0) on a floor with
        // normal (0, 1, 0) gives 0, so the floor does not stop it.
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
    const btTransform fromXf(rot, from), toXf(rot, to);
    btVector3 lo, hi;
    // The box of the shape at the origin gives its half extents. Growing the tree boxes by them
    // lets the sweep be walked as a ray of its centre without passing over a body that the shape's
    // side would reach.
    shape.getAabb(btTransform(rot, btVector3(0, 0, 0)), lo, hi);
    walkRay(
        from, toBt(dir), (hi - lo) * 0.5f, [&] { return cb.m_closestHitFraction * length; },
        [&](const PhysicsBody& b) {
          if (!accepts(f, &b.object)) return;
          // Runs Bullet's convex cast against this one body. The callback keeps the nearest
          // fraction, which the walk's limit reads, so each hit shortens the rest of the search.
          btCollisionWorld::objectQuerySingle(&shape, fromXf, toXf, const_cast<btCollisionObject*>(&b.object),
                                              b.object.getCollisionShape(), b.object.getWorldTransform(), cb, 0.f);
        });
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

// Unregisters first, so the engine no longer calls run() on this world. Clearing the back pointers
// lets colliders that outlive the world be disabled or destroyed without reaching into freed
// memory.
PhysicsWorld::~PhysicsWorld() {
  engine_.removeSystem(*this);
  for (auto& b : impl_->bodies) {
    impl_->world.removeCollisionObject(&b->object);
    b->collider->body_ = nullptr;
    b->collider->world_ = nullptr;
  }
}

btCollisionWorld& PhysicsWorld::bulletWorld() { return impl_->world; }

void PhysicsWorld::add(Collider& c) {
  // A collider has at most one body, so adding it a second time changes nothing.
  if (c.body_) return;
  auto body = std::make_unique<PhysicsBody>();
  PhysicsBody& b = *body;
  b.collider = &c;
  b.index = impl_->bodies.size();
  b.object.setUserPointer(&b);
  // Must come before the body is added to Bullet, which asks the collision shape for its box at
  // that moment.
  impl_->takePose(b);
  // Bullet's own groups let everything through; layers, triggers and ignored pairs are checked per
  // query in accepts() and per overlap in reportTriggers().
  impl_->world.addCollisionObject(&b.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.trigger = c.isTrigger;
  if (b.trigger) impl_->triggers.push_back(&b);
  impl_->fresh.push_back(&b);
  impl_->watch.push_back({&c.transform(), &c, b.version, b.desc, b.trigger});
  impl_->bodies.push_back(std::move(body));
  c.body_ = &b;
  c.world_ = this;
  ++impl_->insertsSinceRebuild;
}

// Takes out the body but leaves the ignored pairs and world_ alone, so a collider that is disabled
// and enabled again keeps its pairs. Only forget() drops those.
void PhysicsWorld::remove(Collider& c) {
  PhysicsBody* b = c.body_;
  if (!b) return;
  Impl& m = *impl_;
  m.world.removeCollisionObject(&b->object);
  auto drop = [b](std::vector<PhysicsBody*>& v) { v.erase(std::remove(v.begin(), v.end(), b), v.end()); };
  drop(m.fresh);
  drop(m.triggers);
  m.triggerPairs.forget(c.id());
  size_t i = b->index;
  // Filling the gap with the last entry avoids shifting the rest. With five bodies, removing index
  // 1 moves number 4 into its place and corrects its index. Both lists get the same swap, because
  // watch[i] must describe bodies[i].
  if (i + 1 != m.bodies.size()) {
    std::swap(m.bodies[i], m.bodies.back());
    std::swap(m.watch[i], m.watch.back());
    m.bodies[i]->index = i;
  }
  c.body_ = nullptr;
  // Frees the body, so this has to follow its removal from the Bullet world and from the lists of
  // plain pointers.
  m.bodies.pop_back();
  m.watch.pop_back();
}

// Called when a collider is destroyed. Erasing keeps the remaining pairs in order, so the binary
// search still works.
void PhysicsWorld::forget(const Collider& c) {
  uint64_t id = c.id();
  auto& v = impl_->ignored;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id || p.second == id; }), v.end());
}

// ---- the frame ------------------------------------------------------------------------------

void PhysicsWorld::syncTransforms() {
  Impl& m = *impl_;
  const size_t n = m.watch.size();
  for (size_t i = 0; i < n; ++i) {
    Impl::Watch& w = m.watch[i];
    // The version tells of a moved transform; comparing the description also catches an edited
    // size, radius or center, which belongs to the collider and not to the transform.
    if (w.transform->version() != w.version || !(w.collider->shapeDesc() == w.desc)) {
      PhysicsBody& b = *m.bodies[i];
      m.takePose(b);
      w.version = b.version;
      w.desc = b.desc;
    }
    // The trigger list is mended only here, so a flag flipped after this sync changes which
    // colliders look for entries from the next sync on.
    if (w.collider->isTrigger != w.trigger) {
      PhysicsBody& b = *m.bodies[i];
      w.trigger = b.trigger = w.collider->isTrigger;
      if (b.trigger) m.triggers.push_back(&b);
      else m.triggers.erase(std::remove(m.triggers.begin(), m.triggers.end(), &b), m.triggers.end());
    }
  }
  // Every body has just been compared with its collider, so from here on queries need not check
  // them again.
  m.fresh.clear();
  // After a burst of new colliders (a scene load, the test city) rebuild the tree once;
  // incremental inserts leave it looser than a top-down build.
  if (m.insertsSinceRebuild > 64) {
    // Re-inserting leaves one by one mends a tree grown from a burst of inserts in scene
    // order; Bullet's top-down rebuild came out deeper on city blocks.
    for (btDbvt& set : m.broadphase.m_sets) set.optimizeIncremental(std::min(set.m_leaves, 10000));
    m.insertsSinceRebuild = 0;
  }
}

// For a collider that moved itself in mid-frame, as CharacterMover does: later queries then find
// it at its new place without waiting for the next sync. One without a body is passed over.
void PhysicsWorld::syncCollider(Collider& c) {
  if (c.body_) impl_->retake(*c.body_);
}

void PhysicsWorld::run(Engine&, Phase) {
  syncTransforms();
  reportTriggers();
}

void PhysicsWorld::reportTriggers() {
  Impl& m = *impl_;
  // Overlaps are gathered for all triggers between this call and reportEntries(), so the list of
  // triggers is not being walked while entries are reported.
  m.triggerPairs.beginFrame();
  for (PhysicsBody* t : m.triggers) {
    Collider& tc = *t->collider;
    int tl = tc.gameObject().layer();
    btVector3 lo, hi;
    m.queryBox(t->object, lo, hi);
    m.forEachInBox(lo, hi, [&](PhysicsBody& o) {
      Collider& oc = *o.collider;
      // Skips the trigger itself and other colliders on the same object, which would otherwise
      // count as entering each other.
      if (&o == t || &oc.gameObject() == &tc.gameObject()) return;
      if (!layers_.collide(tl, oc.gameObject().layer()) || m.isIgnored(tc, oc)) return;
      // The tree only compares boxes, so the shapes themselves decide. Merely touching, at depth
      // 0, is no entry here, though overlapSphere() does count it.
      if (m.touch(t->object, o.object).deepest >= 0) return;
      // Two triggers that overlap arrive here twice, once from each side, with the arguments
      // exchanged.
      m.triggerPairs.overlap(tc, oc);
    });
  }
  m.triggerPairs.reportEntries();
}

// ---- layers and pairs -----------------------------------------------------------------------

void PhysicsWorld::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
  // A pair of one collider with itself would have the same id twice and mean nothing.
  if (&a == &b) return;
  auto key = std::make_pair(pairKeyLo(a, b), pairKeyHi(a, b));
  auto& v = impl_->ignored;
  auto it = std::lower_bound(v.begin(), v.end(), key);
  bool present = it != v.end() && *it == key;
  if (ignore && !present) v.insert(it, key);
  if (!ignore && present) v.erase(it);
  // Set even for a collider that is not in the world, because its destructor uses world_ to have
  // its pairs erased. Without it, pairs of a collider that was never enabled would stay in the
  // list.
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
  // NaN needs its own test, since comparing it with 0 is false and would let it pass.
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f) return false;
  float len = glm::length(direction);
  if (!(len > 1e-12f)) return false;
  unit = direction / len;
  // An infinite distance is allowed and cut to the longest cast here, so the end point stays
  // finite.
  maxDistance = std::min(maxDistance, kMaxCastDistance);
  return true;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::rayCast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                const QueryFilter& filter) {
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir)) return std::nullopt;
  impl_->syncFresh();
  // Nearest first through Bullet's tree, skipping boxes behind the best hit so far.
  Impl& m = *impl_;
  const btVector3 from = toBt(origin), d = toBt(dir);
  float best = maxDistance;
  const PhysicsBody* hitBody = nullptr;
  btVector3 hitNormal(0, 0, 0);
  m.walkRay(
      from, d, btVector3(0, 0, 0), [&] { return best; },
      [&](const PhysicsBody& b) {
        if (!m.accepts(filter, &b.object)) return;
        float th;
        btVector3 n;
        // The limit handed to the shape test is the best distance so far. The second condition
        // accepts a first hit lying exactly at maxDistance; after that only a strictly nearer one
        // replaces it, so on a tie the first found stays.
        if (rayBody(b, from, d, best, th, n) && (th < best || !hitBody)) {
          best = th;
          hitBody = &b;
          hitNormal = n;
        }
      });
  if (!hitBody) return std::nullopt;
  RaycastHit h;
  h.distance = best;
  h.point = origin + dir * h.distance;
  h.normal = math::normalized(toVec(hitNormal));
  h.collider = hitBody->collider;
  return h;
}

size_t PhysicsWorld::rayCastAll(std::vector<RaycastHit>& out, const Vec3& origin, const Vec3& direction,
                                float maxDistance, const QueryFilter& filter) {
  // Cleared before the input is checked, so a refused cast does not leave the last call's hits in
  // the list.
  out.clear();
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir)) return 0;
  impl_->syncFresh();
  struct All : RayWalk {
    const Impl& m;
    const QueryFilter& f;
    std::vector<RaycastHit>& hits;
    btVector3 from, dir;
    float length;
    Vec3 origin, unit;
    All(const Impl& i, const QueryFilter& q, std::vector<RaycastHit>& h, const Vec3& o, const Vec3& d, float len)
        : RayWalk(toBt(d), len), m(i), f(q), hits(h), from(toBt(o)), dir(toBt(d)), length(len), origin(o),
          unit(d) {}
    // Returns true in every case, to keep the walk going after a hit, and never shortens the
    // length: all colliders along the ray are wanted, not just the nearest.
    bool process(const btBroadphaseProxy* p) override {
      auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
      if (!m.accepts(f, obj)) return true;
      float t;
      btVector3 n;
      if (!rayBody(*bodyOf(obj), from, dir, length, t, n)) return true;
      RaycastHit h;
      h.distance = t;
      h.point = origin + unit * t;
      h.normal = math::normalized(toVec(n));
      h.collider = bodyOf(obj)->collider;
      hits.push_back(h);
      return true;
    }
  } walk(*impl_, filter, out, origin, dir, maxDistance);
  impl_->broadphase.rayTest(walk.from, toBt(origin + dir * maxDistance), walk);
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
  // Points (0, 0, 0) and (0, 2, 0) give centre (0, 1, 0) and a straight part of 2; the caps add a
  // radius at each end.
  center = (p1 + p2) * 0.5f;
  Vec3 axis = p2 - p1;
  cylinder = glm::length(axis);
  // Two points that coincide give no direction to turn to, so the capsule stays upright with
  // almost no straight part, in effect a sphere.
  Quat q = cylinder > 1e-6f ? math::fromToRotation(Vec3(0, 1, 0), axis / cylinder) : math::identity();
  rot = toBt(q);
}
}  // namespace

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                   float maxDistance, const QueryFilter& filter) {
  Vec3 dir;
  if (!castSetup(origin, direction, maxDistance, dir) || !std::isfinite(radius)) return std::nullopt;
  // A radius of zero, or a negative one, is grown to the smallest size instead of being refused.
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
  // The last argument leaves out what the capsule touches at its start, the one way in which this
  // differs from sweepCapsule().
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
  // Contacts at the start count here as long as the motion goes into the surface. A mover resting
  // against a wall is thus stopped at distance 0 and not let through.
  return impl_->sweep(capsule, rot, center, dir, distance, filter, false);
}

size_t PhysicsWorld::overlapSphere(std::vector<Collider*>& out, const Vec3& center, float radius,
                                   const QueryFilter& filter) {
  out.clear();
  // Radius 0 is allowed and works almost as a point test, since the sphere is grown to the
  // smallest size below.
  if (!finite(center) || !std::isfinite(radius) || radius < 0.f) return 0;
  Impl& m = *impl_;
  m.syncFresh();
  btSphereShape sphere(std::max(radius, kMinSize));
  // A passing object that is never added to the world: it only carries the shape and pose, and
  // having no user pointer it belongs to no collider.
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  btVector3 lo, hi;
  m.queryBox(query, lo, hi);
  m.forEachInBox(lo, hi, [&](PhysicsBody& b) {
    if (!m.accepts(filter, &b.object)) return;
    // A depth of exactly 0 counts, so a collider that only touches the sphere is in the list.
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
  // Unlike the casts, this refuses a radius of 0 or less; growing it would report contacts for a
  // capsule larger than the caller's.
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
    // Only real overlap is listed, at most one contact per collider, with the sign turned round: a
    // deepest value of -0.03 is stored as depth 0.03. The normal points out of the other collider,
    // so moving the capsule along it by the depth parts the two, as CharacterMover::depenetrate()
    // does.
    if (c.deepest < 0) out.push_back({b.collider, math::normalized(toVec(c.normal)), -c.deepest});
  });
  return out.size();
}

}  // namespace engine
