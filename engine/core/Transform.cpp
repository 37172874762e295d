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
      .property<Vec3>("localScale", [](const Transform& x) { return x.localScale(); },
                      [](Transform& x, const Vec3& v) { x.setLocalScale(v); })
      .property<Vec3>("position", [](const Transform& x) { return x.position(); },
                      [](Transform& x, const Vec3& v) { x.setPosition(v); })
      .property<Vec3>("eulerAngles", [](const Transform& x) { return x.eulerAngles(); },
                      [](Transform& x, const Vec3& v) { x.setEulerAngles(v); });
}

namespace {
uint64_t gVersionCounter = 1;
}

void Transform::touched() { version_ = ++gVersionCounter; }

uint64_t Transform::version() const {
  uint64_t v = version_;
  for (Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->version_);
  return v;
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

Mat4 Transform::localToWorld() const {
  Mat4 m = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
           glm::scale(Mat4(1.f), localScale_);
  return parent_ ? parent_->localToWorld() * m : m;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vec3& p) {
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::setRotation(const Quat& q) {
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  setPosition(p);
  setRotation(q);
}

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.f)); }

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  if (glm::length(d) > 1e-6f) setRotation(math::lookRotation(d, worldUp));
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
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
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
    setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  touched();
  e.hierarchyChanged();
  e.parentChanged(go);
}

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

void Transform::setSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.insert(s.begin() + static_cast<long>(std::min(index, s.size())), this);
  engine().hierarchyChanged();
}

}  // namespace engine
