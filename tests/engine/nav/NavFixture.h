#pragma once
// Small navigation scenes: a floor, boxes standing on it, agents. The settings are fixed here
// rather than read from content/, so tuning the game's nav.json does not move these tests.
#include <cmath>
#include <string>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "tests/support/EngineFixture.h"

namespace krv::test {

class NavFixture : public EngineFixture {
 public:  // case tables build their scenes through these
  NavFixture() { nav().setSettings(settings()); }
  using EngineFixture::eng;

  static engine::NavSettings settings() {
    engine::NavSettings s;
    s.agentRadius = 0.5f;
    s.agentHeight = 2.f;
    s.maxClimb = 0.4f;
    s.maxSlope = 45.f;
    s.cellSize = 0.25f;
    s.cellHeight = 0.1f;
    s.tileSize = 64;  // several tiles even in small scenes, so tile seams are crossed
    return s;
  }

  engine::Navigation& nav() { return eng().service<engine::Navigation>(); }

  /// A box collider of full `size` whose middle is at `center`, turned by `yaw` degrees.
  engine::BoxCollider* box(const std::string& name, engine::Vec3 center, engine::Vec3 size, float yaw = 0,
                           engine::GameObject* parent = nullptr) {
    engine::GameObject* go = eng().createObject(name, parent ? &parent->transform() : nullptr);
    go->transform().setPosition(center);
    go->transform().setEulerAngles({0.f, yaw, 0.f});
    auto* c = go->addComponent<engine::BoxCollider>();
    c->size = size;
    return c;
  }
  /// Ground whose top is at y = 0.
  engine::BoxCollider* floor(float side = 40.f) { return box("Floor", {0.f, -0.5f, 0.f}, {side, 1.f, side}); }

  engine::NavMeshAgent* agent(const std::string& name, engine::Vec3 at) {
    engine::GameObject* go = eng().createObject(name);
    go->transform().setPosition(at);
    return go->addComponent<engine::NavMeshAgent>();
  }

  static float flatDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  /// Metres from `p` to the footprint of an upright box turned by `yaw` (negative inside).
  static float distanceToFootprint(engine::Vec3 p, engine::Vec3 center, engine::Vec3 size, float yaw) {
    float r = -yaw * 0.017453292f;  // world to box: turn back by the yaw about y
    float dx = p.x - center.x, dz = p.z - center.z;
    // Left-handed, y up: yaw turns +z towards +x.
    float lx = dx * std::cos(r) + dz * std::sin(r), lz = -dx * std::sin(r) + dz * std::cos(r);
    float ox = std::fabs(lx) - size.x * 0.5f, oz = std::fabs(lz) - size.z * 0.5f;
    if (ox <= 0 && oz <= 0) return std::max(ox, oz);
    return std::hypot(std::max(ox, 0.f), std::max(oz, 0.f));
  }
};

}  // namespace krv::test
