/*
 * Ties a component's life to the physics world: attaching numbers it, enabling adds it, disabling
 * removes it, and destruction also drops its ignored pairs. The destructor asks world_, not body_,
 * because a disabled collider may still have pairs kept there. bounds() reads the live transform,
 * not the world's last synced pose.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

KRV_REGISTER(Collider, Component)

void Collider::reflect(TypeBuilder<Collider>& t) { t.field("isTrigger", &Collider::isTrigger); }

namespace {
/// The run's count of colliders put on objects so far.
struct ColliderCount {
  uint64_t last = 0;
};
}  // namespace

Collider::Collider() = default;

void Collider::attached() {
  // Zero means not numbered yet, so attaching again keeps the first id.
  if (id_ == 0) id_ = ++engine().sharedValues<ColliderCount>().last;
}

Collider::~Collider() {
  if (world_) {
    world_->remove(*this);
    world_->forget(*this);
  }
}

void Collider::onEnable() { engine().service<PhysicsWorld>().add(*this); }

void Collider::onDisable() {
  if (world_) world_->remove(*this);
}

void Collider::sendTriggerEnter(Collider& other) {
  auto& list = gameObject().components();
  // By index: a handler may add components to this object.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (!c->destroyPending_) c->onTriggerEnter(other);
  }
}

Bounds Collider::bounds() const {
  const Transform& t = transform();
  ShapeDesc s = shapeDesc();
  Vec3 scale = t.lossyScale();
  Vec3 sc = glm::abs(scale);
  Quat rot = t.rotation();
  Bounds b;
  b.center = t.position() + rot * (s.center * scale);
  glm::mat3 r = glm::mat3_cast(rot);
  glm::mat3 ar(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
  switch (s.kind) {
    case ShapeDesc::Kind::Box:
      // Size (2, 1, 1) turned 90 degrees about y has half extents (1, 0.5, 0.5) and gives (0.5,
      // 0.5, 1).
      b.extents = ar * (glm::abs(s.size) * sc * 0.5f);
      break;
    case ShapeDesc::Kind::Sphere:
      b.extents = Vec3(std::fabs(s.size.x) * std::max({sc.x, sc.y, sc.z}));
      break;
    case ShapeDesc::Kind::Capsule: {
      int axis = s.direction >= 0 && s.direction <= 2 ? s.direction : 1;
      float across = axis == 0 ? std::max(sc.y, sc.z) : axis == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y);
      float radius = std::fabs(s.size.x) * across;
      // Height 2 and radius 0.5 leave 0.5; height below twice the radius leaves 0, a sphere.
      float half = std::max(0.f, std::fabs(s.size.y) * sc[axis] * 0.5f - radius);
      b.extents = glm::abs(r[axis]) * half + Vec3(radius);
      break;
    }
  }
  return b;
}

}  // namespace engine
