/*
 * Holds a node's place in the scene tree and derives its world matrix, position, rotation and
 * scale from the local ones. The local setters store a value and mark the subtree stale through
 * touched(); refresh() rebuilds the cached world values from the parent's. World-space setters
 * convert into the parent's space and go through the local ones. setParent() and setSiblingIndex()
 * change the child lists, then tell the engine.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(Transform, Component)

void Transform::reflect(TypeBuilder<Transform>& t) {
  t.property<Vec3>("localPosition", [](const Transform& x) { return x.localPosition(); },
                   [](Transform& x, const Vec3& v) { x.setLocalPosition(v); })
      .property<Vec3>("localEulerAngles", [](const Transform& x) { return x.localEulerAngles(); },
                      [](Transform& x, const Vec3& v) { x.setLocalEulerAngles(v); })
      .property<Quat>("localRotation", [](const Transform& x) { return x.localRotation(); },
                      [](Transform& x, const Quat& q) { x.setLocalRotation(q); })
      .property<Vec3>("localScale", [](const Transform& x) { return x.localScale(); },
                      [](Transform& x, const Vec3& v) { x.setLocalScale(v); })
      .property<Vec3>("position", [](const Transform& x) { return x.position(); },
                      [](Transform& x, const Vec3& v) { x.setPosition(v); })
      .property<Vec3>("eulerAngles", [](const Transform& x) { return x.eulerAngles(); },
                      [](Transform& x, const Vec3& v) { x.setEulerAngles(v); })
      .property<Quat>("rotation", [](const Transform& x) { return x.rotation(); },
                      [](Transform& x, const Quat& q) { x.setRotation(q); });
}

void Transform::touched() {
  ++ownVersion_;
  invalidate();
}

void Transform::invalidate() {
  // The early return relies on no node being fresh below a stale one: refresh() goes through the
  // parent's world() before it clears its own flag.
  if (stale_) return;  // and so is everything below
  stale_ = true;
  for (Transform* c : children_) c->invalidate();
}

void Transform::refresh() const {
  // translate * rotate * scale, and the parent's matrix times that, without the terms that are
  // products with the zeros of an affine matrix: the sums left are the ones GLM's full products
  // make, in the same order, so the values are those of a walk up the chain (to the bit).
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const Vec3 c0 = r[0] * localScale_.x, c1 = r[1] * localScale_.y, c2 = r[2] * localScale_.z;
  const Vec3& p = localPosition_;
  if (parent_) {
    const World& up = parent_->world();
    const Mat4& m = up.matrix;
    world_.matrix[0] = m[0] * c0.x + m[1] * c0.y + m[2] * c0.z;
    world_.matrix[1] = m[0] * c1.x + m[1] * c1.y + m[2] * c1.z;
    world_.matrix[2] = m[0] * c2.x + m[1] * c2.y + m[2] * c2.z;
    world_.matrix[3] = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    world_.position = Vec3(m * Vec4(p, 1.f));
    world_.rotation = up.rotation * localRotation_;
    // Multiplied per axis, so it can't show shear: with a parent scale of (2, 1, 1) and a child
    // turned 90 degrees about z, this says x is doubled while the matrix stretches the child's y.
    world_.scale = up.scale * localScale_;
    // Sums the own versions up the chain, so a change to an ancestor shows here too: own 3 under a
    // parent at 5 gives 8, and 9 once the parent moves.
    world_.version = up.version + ownVersion_;
  } else {
    world_.matrix[0] = Vec4(c0, 0.f);
    world_.matrix[1] = Vec4(c1, 0.f);
    world_.matrix[2] = Vec4(c2, 0.f);
    world_.matrix[3] = Vec4(p, 1.f);
    world_.position = p;
    world_.rotation = localRotation_;
    world_.scale = localScale_;
    world_.version = ownVersion_;
  }
  stale_ = false;
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  touched();
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  touched();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  touched();
}
void Transform::setLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  touched();
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

void Transform::setPosition(const Vec3& p) {
  // Undoes the parent's whole matrix, scale included: under an unrotated parent at (10, 0, 0) with
  // scale 2, world (14, 0, 0) becomes local (2, 0, 0).
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quat& q) {
  // World is parent times local, so the parent's inverse goes on the left; quaternion products
  // don't commute.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  setPosition(p);
  setRotation(q);
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(world().matrix * Vec4(p, 1.f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.f)); }

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  if (glm::length(d) > 1e-6f) setRotation(math::lookRotation(d, worldUp));
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // These must be read while the old chain still stands. The same goes for the version: a sum of 8
  // makes the own version 9, which stays above 8 even under a parent at 0.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  // Past every value this subtree had under the old chain, whatever the new chain's sum.
  ownVersion_ = version() + 1;
  Engine& e = engine();
  GameObject& go = gameObject();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  e.detachRoot(go);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  else e.attachRoot(go);
  invalidate();
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
    // A world scale of 6 under a parent scale of 2 becomes 3. An axis where the parent's scale is
    // 0 can't be divided, so it takes the world value as it is.
    setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  e.hierarchyChanged();
  e.parentChanged(go);
}

// Takes the first child that matches each part and never backtracks: with two children named A,
// "A/B" fails if only the second has a B. An empty path gives this transform, and a trailing slash
// is ignored.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

size_t Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

bool Transform::precedes(const Transform& other) const {
  auto depth = [](const Transform* t) {
    size_t d = 0;
    for (; t->parent_; t = t->parent_) ++d;
    return d;
  };
  const Transform* a = this;
  const Transform* b = &other;
  size_t da = depth(a), db = depth(b);
  for (; da > db; --da) a = a->parent_;
  for (; db > da; --db) b = b->parent_;
  // Comparing a transform with itself gives false, as a strict ordering needs.
  if (a == b) return depth(this) < depth(&other);  // one holds the other: the holder comes first
  // Both are at the same depth here, so they climb in step until they are siblings or both roots,
  // whose parents are both null.
  while (a->parent_ != b->parent_) {
    a = a->parent_;
    b = b->parent_;
  }
  if (const Transform* p = a->parent_) {
    for (const Transform* c : p->children_) {
      if (c == a) return true;
      if (c == b) return false;
    }
    return false;
  }
  // Two roots: in the engine's order of them; one outside the running scene goes last.
  const Engine& e = engine();
  return e.rootIndex(a->gameObject()) < e.rootIndex(b->gameObject());
}

void Transform::setSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts the siblings left after the removal, and one past the end appends: moving A
  // to 1 in A, B, C gives B, A, C.
  s.insert(s.begin() + static_cast<long>(std::min(index, s.size())), this);
  engine().hierarchyChanged();
}

}  // namespace engine
