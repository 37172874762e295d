#pragma once
// Base of the box, sphere and capsule colliders. A collider is in the physics world
// while it is enabled and its object is active; its layer is its object's layer,
// and its object's world scale (lossy) applies to its shape.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/ShapeDesc.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct PhysicsBody;
}

class Collider : public Component {
  KRV_COMPONENT(Collider)
 public:
  ~Collider() override;

  /// A trigger reports entries and is passed through; queries skip it unless asked.
  bool isTrigger = false;

  /// The object the collider belongs to (its own).
  GameObject& attachedObject() const { return gameObject(); }
  /// World-space box around the shape, from the current transform.
  Bounds bounds() const;
  /// The shape in local units, before world scale.
  virtual ShapeDesc shapeDesc() const = 0;
  /// In the physics world right now.
  bool registered() const { return body_ != nullptr; }
  /// The collider's number in its run, in the order colliders were put on their objects (a new
  /// run starts at 1); never changes. Keys ignored pairs and orders trigger entries.
  uint64_t id() const { return id_; }

  /// Tells every component of this collider's object that `other` entered (or was entered by) it.
  void sendTriggerEnter(Collider& other);

 protected:
  Collider();
  void attached() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  detail::PhysicsBody* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;  // the world it joined or that keeps pairs of it
  uint64_t id_ = 0;
};

}  // namespace engine
