// Which colliders the mesh is built from: the static, solid ones; never triggers, disabled
// ones, layers left out by the settings, or anything carried by a character or an agent.
#include <gtest/gtest.h>

#include <functional>

#include "engine/nav/NavSettings.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/nav/NavFixture.h"

namespace krv::test {
namespace {

using engine::Vec3;

class NavGeometryTest : public NavFixture {};

// One row of the table: a scene to place and whether it must interrupt a walk through the origin.
struct StaticCase {
  const char* name;
  std::function<void(NavGeometryTest&)> place;  // something around the origin, on a 40 m floor
  bool blocks;                                  // baked into the mesh: a ray across the origin stops
};
// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const StaticCase& c, std::ostream* os) { *os << c.name; }

class StaticRule : public NavGeometryTest, public ::testing::WithParamInterface<StaticCase> {};

// The floor comes first so that there is a mesh to cast along. The ray runs 20 m along x at z = 0,
// through the spot where each case puts its object, so a hit means that object left a gap in the
// walkable surface. No frame is stepped between placing and asking.
TEST_P(StaticRule, OnlyStaticSolidCollidersShapeTheMesh) {
  floor();
  GetParam().place(*this);
  engine::NavHit h = nav().mesh().raycast({-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f});
  EXPECT_EQ(h.hit, GetParam().blocks) << "stopped at x = " << h.position.x;
}

// An empty object one metre up, for cases that add their own component. A sphere of radius 1.5 on
// it reaches from y = -0.5 to 2.5, so it touches the floor.
engine::GameObject* holder(NavGeometryTest& t, const char* name) {
  auto* go = t.eng().createObject(name);
  go->transform().setPosition({0.f, 1.f, 0.f});
  return go;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaticRule,
    ::testing::Values(
        StaticCase{"box", [](NavGeometryTest& t) { t.box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}); }, true},
        StaticCase{"sphere",
                   [](NavGeometryTest& t) { holder(t, "Ball")->addComponent<engine::SphereCollider>()->radius = 1.5f; },
                   true},
        StaticCase{"capsule_along_z",
                   [](NavGeometryTest& t) {
                     auto* c = holder(t, "Pipe")->addComponent<engine::CapsuleCollider>();
                     c->radius = 1.f;
                     c->height = 6.f;
                     // Axis 2 is z, so the capsule lies across the ray, covering z from -3 to 3
                     // and y from 0 to 2.
                     c->direction = 2;
                   },
                   true},
        StaticCase{"box_scaled_by_its_parent",
                   [](NavGeometryTest& t) {
                     // The scale of 3 turns the one-metre box into a three-metre one; with its
                     // middle at 1.5 it stands on the floor.
                     auto* parent = t.eng().createObject("Big");
                     parent->transform().setLocalScale({3.f, 3.f, 3.f});
                     t.box("Crate", {0.f, 1.5f, 0.f}, {1.f, 1.f, 1.f}, 0.f, parent);
                   },
                   true},
        StaticCase{"trigger",
                   [](NavGeometryTest& t) { t.box("Zone", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f})->isTrigger = true; },
                   false},
        StaticCase{"disabled_collider",
                   [](NavGeometryTest& t) { t.box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f})->setEnabled(false); },
                   false},
        StaticCase{"inactive_object",
                   [](NavGeometryTest& t) {
                     t.box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f})->gameObject().setActive(false);
                   },
                   false},
        StaticCase{"on_an_agent",
                   [](NavGeometryTest& t) {
                     // Same size and place as the blocking crate, so the agent component alone
                     // makes the difference.
                     auto* c = t.box("Npc", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f});
                     c->gameObject().addComponent<engine::NavMeshAgent>();
                   },
                   false},
        StaticCase{"body_part_of_an_agent",
                   [](NavGeometryTest& t) {
                     // The agent sits on the parent and the collider on the child, so the rule has
                     // to look up the hierarchy.
                     auto* npc = t.eng().createObject("Npc");
                     npc->addComponent<engine::NavMeshAgent>();
                     t.box("Torso", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}, 0.f, npc);
                   },
                   false},
        StaticCase{"carried_by_a_character",
                   [](NavGeometryTest& t) {
                     // As with the agent's torso, what excludes the box is a component on its
                     // parent, here a CharacterMover.
                     auto* player = holder(t, "Player");
                     player->addComponent<engine::CharacterMover>();
                     t.box("Backpack", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}, 0.f, player);
                   },
                   false},
        StaticCase{"on_a_layer_left_out",
                   [](NavGeometryTest& t) {
                     // Works on a copy of the fixture's settings and clears bit 9 only; the car is
                     // then put on that layer.
                     engine::NavSettings s = t.settings();
                     s.layerMask = ~(1u << 9);
                     t.nav().setSettings(s);
                     t.box("Car", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f})->gameObject().setLayer(9);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The hash stands for the collected geometry: equal for an unchanged scene, different after the
// smallest edit.
TEST_F(NavGeometryTest, TheStampChangesWithAnyChangeOfTheGeometry) {
  floor();
  engine::BoxCollider* crate = box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f});
  const uint64_t before = nav().sceneGeometry().hash();
  EXPECT_EQ(nav().sceneGeometry().hash(), before);
  // One millimetre is enough to count as a change, so the hash must not round positions coarsely.
  crate->transform().setPosition({0.f, 1.f, 0.001f});
  const uint64_t moved = nav().sceneGeometry().hash();
  EXPECT_NE(moved, before);
  // Compared with the hash after the move, not the first one, so the size change has to register
  // by itself.
  crate->size = {2.f, 2.001f, 2.f};
  EXPECT_NE(nav().sceneGeometry().hash(), moved);
}

TEST_F(NavGeometryTest, ShapesWithBrokenNumbersAreLeftOut) {
  engine::NavGeometry g;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Covers a NaN position, a box with no width, a NaN radius and a zero radius. Each must be
  // dropped on entry.
  g.addBox({nan, 0.f, 0.f}, engine::math::identity(), {1.f, 1.f, 1.f});
  g.addBox({0.f, 0.f, 0.f}, engine::math::identity(), {0.f, 1.f, 1.f});
  g.addSphere({0.f, 0.f, 0.f}, nan);
  g.addCapsule({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, 0.f);
  EXPECT_TRUE(g.empty());
  EXPECT_TRUE(g.solids().empty());
  // A unit box at 5 gives bounds of 4.5 to 5.5. Had a rejected shape touched the bounds, they
  // would reach back to the origin or hold NaN.
  g.addBox({5.f, 0.f, 5.f}, engine::math::identity(), {1.f, 1.f, 1.f});
  EXPECT_EQ(g.boundsMin(), Vec3(4.5f, -0.5f, 4.5f));
  EXPECT_EQ(g.boundsMax(), Vec3(5.5f, 0.5f, 5.5f));
}

}  // namespace
}  // namespace krv::test
