#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy.
// World values are derived from the parent chain on demand.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Transform final : public Component {
  KRV_COMPONENT(Transform)
 public:
  Transform() = default;

  // ---- local ----
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
  void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::euler(e)); }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);

  // ---- world ----
  Vec3 position() const;
  void setPosition(const Vec3& p);
  Quat rotation() const;
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
  void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
  Vec3 lossyScale() const;
  void setPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * math::forward(); }
  Vec3 right() const { return rotation() * math::right(); }
  Vec3 up() const { return rotation() * math::up(); }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

  void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
  /// Rotates by Euler angles about the local axes.
  void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * math::euler(eulerDegrees)); }
  void lookAt(const Vec3& worldTarget, const Vec3& worldUp = {0, 1, 0});

  // ---- hierarchy ----
  Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world position, rotation and scale are kept.
  void setParent(Transform* newParent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  /// A descendant by relative path "A/B", active or not; null when missing.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;  ///< true for itself too
  Transform* root();
  size_t siblingIndex() const;
  void setSiblingIndex(size_t index);

  /// Changes whenever this transform or one above it moves (for systems that cache world poses).
  uint64_t version() const;

 private:
  friend class GameObject;
  friend class Engine;
  void touched();

  Vec3 localPosition_{0.f};
  Quat localRotation_ = math::identity();
  Vec3 localScale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 1;
};

}  // namespace engine
