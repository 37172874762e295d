/*
 * Builds named objects with one box, sphere or capsule collider each, for tests that query or move
 * through them. The three collider helpers go through object(), which fixes parent, layer and
 * position before the collider is added, and then set the sizes on the returned component. The
 * sizes are the collider's own, so the scale of a parent still applies on top.
 */
#pragma once
// Small scenes of colliders for the physics tests.
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"

namespace krv::test {

class PhysicsFixture : public EngineFixture {
 protected:
  engine::PhysicsWorld& world() { return eng().service<engine::PhysicsWorld>(); }

  engine::GameObject* object(const std::string& name, engine::Vec3 pos, int layer = 0,
                             engine::GameObject* parent = nullptr) {
    engine::GameObject* go = eng().createObject(name, parent ? &parent->transform() : nullptr);
    go->setLayer(layer);
    // Set after parenting and as a world position, so a child lands at pos wherever its parent
    // stands.
    go->transform().setPosition(pos);
    return go;
  }
  engine::BoxCollider* box(const std::string& name, engine::Vec3 pos, engine::Vec3 size, int layer = 0,
                           engine::GameObject* parent = nullptr) {
    auto* c = object(name, pos, layer, parent)->addComponent<engine::BoxCollider>();
    c->size = size;
    return c;
  }
  engine::SphereCollider* sphere(const std::string& name, engine::Vec3 pos, float radius, int layer = 0,
                                 engine::GameObject* parent = nullptr) {
    auto* c = object(name, pos, layer, parent)->addComponent<engine::SphereCollider>();
    c->radius = radius;
    return c;
  }
  engine::CapsuleCollider* capsule(const std::string& name, engine::Vec3 pos, float radius, float height,
                                   int layer = 0, engine::GameObject* parent = nullptr) {
    auto* c = object(name, pos, layer, parent)->addComponent<engine::CapsuleCollider>();
    c->radius = radius;
    c->height = height;
    return c;
  }
};

}  // namespace krv::test
