#pragma once
// Level-object scenes built in code: a player that walks into trigger volumes, the level
// manager's HUD references, and whatever a test puts in the level.
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "kit/player/InputRecord.h"
#include "kit/vehicle/Vehicle.h"
#include "tests/game/flow/FlowFixture.h"

namespace krv::test {

class LevelFixture : public FlowFixture {
 protected:
  /// A live object far from everything, with a small sphere collider, tagged `tag`.
  engine::GameObject* walker(const std::string& name, const std::string& tag) {
    engine::GameObject* go = make(name);
    go->setTag(tag);
    go->transform().setPosition({0.f, 0.f, -100.f});
    go->addComponent<engine::SphereCollider>()->radius = 0.4f;
    live(go);
    return go;
  }
  /// A trigger box of 2 m around `at`, on a live object.
  engine::BoxCollider* zone(engine::GameObject* go, engine::Vec3 at) {
    go->transform().setPosition(at);
    auto* box = go->addComponent<engine::BoxCollider>();
    box->size = {2.f, 2.f, 2.f};
    box->isTrigger = true;
    return box;
  }
  /// Puts `who` at `at` and runs a frame, so a trigger there hears of it.
  void walkTo(engine::GameObject* who, engine::Vec3 at, double dt = kStep) {
    who->transform().setPosition(at);
    frames(1, dt);
  }
  /// A car of 1.9 x 4.4 m at `at` facing +z, started, with `driver` (given an input record to
  /// drive with) seated in it; no driver: an empty car.
  kit::Vehicle* car(engine::GameObject* driver, engine::Vec3 at) {
    engine::GameObject* go = make("Car");
    go->transform().setPosition(at);
    auto* v = go->addComponent<kit::Vehicle>();
    auto* body = make("Body", go)->addComponent<engine::BoxCollider>();
    body->center = {0.f, 0.8f, 0.f};
    body->size = {1.9f, 0.7f, 4.4f};
    if (driver) {
      v->driver = driver;
      if (!driver->getComponent<kit::InputRecord>()) driver->addComponent<kit::InputRecord>();
    }
    live(go);
    frames(1);
    return v;
  }
  /// Walks `who` out of every trigger and back to `at`: a second entry.
  void walkOutAndBack(engine::GameObject* who, engine::Vec3 at) {
    walkTo(who, {0.f, 0.f, -100.f});
    walkTo(who, at);
  }
};

}  // namespace krv::test
