#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy.
//
// World values are cached: a change marks the transform and everything under it stale (the walk
// stops at what is stale already, so posing a whole skeleton marks each bone once), and the
// first world query afterwards computes the stale part of the chain once. A bone read after a
// pose costs one matrix product; a transform at rest costs a flag test.
//
// Rotations are quaternions; Euler angles (degrees, see engine/math/Math.h) sit beside them
// for data and people.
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
  /// Normalised on the way in.
  void setLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
  void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::euler(e)); }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);
  /// Position and rotation at once (a bone's pose), one change for the children.
  void setLocalPositionAndRotation(const Vec3& p, const Quat& q);

  // ---- world ----
  Vec3 position() const { return world().position; }
  void setPosition(const Vec3& p);
  Quat rotation() const { return world().rotation; }
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
  void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
  /// The local scales multiplied down the chain (rotations left out, hence "lossy").
  Vec3 lossyScale() const { return world().scale; }
  void setPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * math::forward(); }
  Vec3 right() const { return rotation() * math::right(); }
  Vec3 up() const { return rotation() * math::up(); }

  Mat4 localToWorld() const { return world().matrix; }
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

  void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
  /// Rotates by Euler angles about the local axes.
  void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * math::euler(eulerDegrees)); }
  /// Rotates by `q` about the local axes.
  void rotate(const Quat& q) { setLocalRotation(localRotation_ * q); }
  void lookAt(const Vec3& worldTarget, const Vec3& worldUp = {0, 1, 0});

  // ---- hierarchy ----
  Transform* parent() const { return parent_; }
  /// Re-parents as the last child of `newParent` (null: a root). With `worldPositionStays` the
  /// world position, rotation and scale are kept (the local values change); without, the
  /// local values are kept (the world pose follows the new parent). Refused when `newParent`
  /// is this transform or below it.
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
  /// Comes before `other` in the frame's depth-first order (kept roots first, then the scene's;
  /// a parent before its children); false for itself. Allocates nothing.
  bool precedes(const Transform& other) const;

  /// Changes whenever this transform or one above it moves or is re-parented (for systems that
  /// keep world poses of their own). Compare it with a value read earlier from the same
  /// transform; it never repeats an earlier value. Kept per transform: no count is shared.
  uint64_t version() const { return world().version; }

 private:
  friend class GameObject;
  friend class Engine;
  struct World {
    Mat4 matrix{1.f};
    // The parent's matrix applied to the local position; GLM sums that product in another
    // order than the matrix's own last column, and positions have always been this one.
    Vec3 position{0.f};
    Quat rotation = math::identity();
    Vec3 scale{1.f};
    // The sum of the own versions up the chain: each only grows, and re-parenting adds the
    // old chain's sum, so a transform's value never comes back to one it had.
    uint64_t version = 1;
  };
  const World& world() const {
    if (stale_) refresh();
    return world_;
  }
  void refresh() const;
  void touched();
  /// Marks this transform and its subtree stale, down to what is stale already.
  void invalidate();

  Vec3 localPosition_{0.f};
  Quat localRotation_ = math::identity();
  Vec3 localScale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t ownVersion_ = 1;  // grows with every local change and re-parenting
  // Stale implies every descendant is stale too: a fresh transform's parent chain is fresh.
  mutable World world_;
  mutable bool stale_ = true;
};

}  // namespace engine
