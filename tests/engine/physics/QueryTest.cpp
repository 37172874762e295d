/*
 * Checks ray casts, sphere casts and sphere overlaps against small scenes, mostly along the z axis
 * so that expected distances can be worked out by hand. Each test places colliders, queries the
 * physics world directly and compares names, distances or counts; the last one goes through the
 * static facade instead. Colliders can be queried as soon as they are added, while later changes
 * to pose or size are followed by a frame before they are checked. Shapes that a cast starts
 * inside are not reported, which several tests depend on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

using engine::QueryFilter;
using engine::QueryTriggers;
using engine::RaycastHit;
using engine::Vec3;
using ::testing::UnorderedElementsAre;

namespace {

class Query : public krv::test::PhysicsFixture {};

// Keeps the order of the hits, so that two lists can be compared for order as well as content.
std::vector<std::string> names(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.gameObject().name());
  return out;
}

// Returns the first match, or null when the name is absent. The pointer leads into the caller's
// list and is good only while that list lives unchanged.
const RaycastHit* hitOn(const std::vector<RaycastHit>& hits, const std::string& name) {
  for (auto& h : hits)
    if (h.gameObject().name() == name) return &h;
  return nullptr;
}

// Bits 0, 10, 11, 13 and 20: 1 + 1024 + 2048 + 8192 + 1048576 = 1059841.
constexpr uint32_t kSightMask = 1059841;

}  // namespace

TEST_F(Query, SightRayHitsOwnBodyPartsTargetAndWallButNotThePartItStartsIn) {
  // An NPC whose eye sits inside its head, with an arm raised in front of the eye.
  engine::GameObject* npc = object("NPC", {0, 0, 0});
  sphere("Head", {0, 1.7f, 0}, 0.15f, 0, npc);
  box("Arm", {0, 1.7f, 0.3f}, {0.1f, 0.1f, 0.1f}, 0, npc);
  capsule("Player", {0, 1.2f, 5}, 0.4f, 2.f, 0);  // straight part 0.6..1.8 high
  box("Wall", {0, 1, 8}, {4, 4, 0.2f}, 0);

  auto hits = world().rayCastAll({0, 1.7f, 0}, {0, 0, 1}, 20.f, {kSightMask});

  EXPECT_THAT(names(hits), UnorderedElementsAre("Arm", "Player", "Wall"));
  struct Expect {
    const char* name;
    float distance;
  };
  // The near faces are at 0.3 - 0.05 = 0.25 for the arm, 5 - 0.4 = 4.6 for the capsule and 8 - 0.1
  // = 7.9 for the wall. At height 1.7 the ray meets the straight part of the capsule, so its full
  // radius counts.
  for (Expect e : {Expect{"Arm", 0.25f}, Expect{"Player", 4.6f}, Expect{"Wall", 7.9f}}) {
    const RaycastHit* h = hitOn(hits, e.name);
    ASSERT_NE(h, nullptr) << e.name;
    EXPECT_NEAR(h->distance, e.distance, 1e-3f) << e.name;
    EXPECT_NEAR(h->point.z, e.distance, 1e-3f) << e.name;
    EXPECT_NEAR(h->normal.z, -1.f, 1e-3f) << e.name;
  }
  // The hit's transform leads back to the NPC, which lets a caller tell its own body parts from
  // other things.
  EXPECT_TRUE(hitOn(hits, "Arm")->transform().isChildOf(npc->transform()));
}

TEST_F(Query, RayCastAllKeepsTheQueryOrderAndReusesTheCallersList) {
  for (int i = 0; i < 6; ++i) box("B" + std::to_string(i), {0, 0, 2.f + 2.f * i}, {1, 1, 0.2f});
  std::vector<RaycastHit> kept;
  // Room for 16 covers the 6 hits, so an unchanged data pointer afterwards shows that the query
  // filled this buffer and did not swap in another.
  kept.reserve(16);
  const RaycastHit* storage = kept.data();
  size_t n = world().rayCastAll(kept, {0, 0, 0}, {0, 0, 1}, 100.f);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(kept.data(), storage);
  // Same query, same order: the game walks the hits as given.
  auto again = world().rayCastAll({0, 0, 0}, {0, 0, 1}, 100.f);
  EXPECT_EQ(names(again), names(kept));
}

class SightMaskLayer : public krv::test::PhysicsFixture, public ::testing::WithParamInterface<int> {};

// Runs once for each of the 32 layers and puts the same mask through all four kinds of query, so
// that one of them filtering differently from the others shows up.
TEST_P(SightMaskLayer, HitsOnlyLayers0_10_11_13_20) {
  const int layer = GetParam();
  box("Thing", {0, 0, 5}, {1, 1, 1}, layer);
  const bool expected = layer == 0 || layer == 10 || layer == 11 || layer == 13 || layer == 20;
  EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}, 10.f, {kSightMask}).has_value(), expected);
  EXPECT_EQ(world().rayCastAll({0, 0, 0}, {0, 0, 1}, 10.f, {kSightMask}).size(), expected ? 1u : 0u);
  EXPECT_EQ(world().sphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 10.f, {kSightMask}).has_value(), expected);
  EXPECT_EQ(world().overlapSphere({0, 0, 5}, 0.2f, {kSightMask}).size(), expected ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(AllLayers, SightMaskLayer, ::testing::Range(0, 32));

TEST_F(Query, TriggersAreHitOnlyWhenAsked) {
  struct Case {
    bool isTrigger;
    QueryTriggers triggers;
    bool hit;
  };
  // Solid colliders are hit even with triggers ignored; a trigger needs Collide. Each case removes
  // its box, or the next ray would meet the old one too.
  for (Case c : {Case{false, QueryTriggers::Ignore, true}, Case{true, QueryTriggers::Ignore, false},
                 Case{true, QueryTriggers::Collide, true}}) {
    auto* b = box("T", {0, 0, 5}, {1, 1, 1});
    b->isTrigger = c.isTrigger;
    QueryFilter f{engine::kAllLayers, c.triggers, nullptr};
    EXPECT_EQ(world().rayCast({0, 0, 0}, {0, 0, 1}, 10.f, f).has_value(), c.hit) << c.isTrigger;
    EXPECT_EQ(world().rayCastAll({0, 0, 0}, {0, 0, 1}, 10.f, f).size(), c.hit ? 1u : 0u);
    EXPECT_EQ(world().overlapSphere({0, 0, 5}, 0.1f, f).size(), c.hit ? 1u : 0u);
    b->gameObject().setActive(false);  // leaves the world at once
  }
}

TEST_F(Query, NearestRayHitUsesWorldPoseAndScale) {
  struct Case {
    Vec3 parentScale;
    Vec3 euler;
    Vec3 center;
    float distance;  // from z = -10 to the near face
  };
  // Parent scale multiplies both size and centre: scale 2 makes the half size 1, so the face is at
  // distance 9, and with the centre at -1 it lies at -2 - 1 = -3, so 7. Turned by 45 degrees the
  // box shows an edge, half a diagonal or about 0.707 from its middle, so about 9.293.
  for (Case c : {Case{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 9.5f}, Case{{2, 2, 2}, {0, 0, 0}, {0, 0, 0}, 9.f},
                 Case{{1, 1, 4}, {0, 0, 0}, {0, 0, 0}, 8.f}, Case{{1, 1, 1}, {0, 45, 0}, {0, 0, 0}, 10.f - std::sqrt(0.5f)},
                 Case{{1, 1, 1}, {0, 0, 0}, {0, 0, -1}, 8.5f}, Case{{2, 2, 2}, {0, 0, 0}, {0, 0, -1}, 7.f}}) {
    engine::GameObject* parent = object("P", {0, 0, 0});
    parent->transform().setLocalScale(c.parentScale);
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 0, parent);
    b->center = c.center;
    b->transform().setLocalEulerAngles(c.euler);
    auto hit = world().rayCast({0, 0, -10}, {0, 0, 1}, 100.f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.parentScale.z << " " << c.euler.y;
    EXPECT_EQ(hit->collider, b);
    parent->setActive(false);
  }
}

TEST_F(Query, MovedColliderIsFoundWhereItWentAfterThePhysicsPhase) {
  auto* b = box("Mover", {0, 0, 5}, {1, 1, 1});
  frames(1);
  b->transform().setPosition({0, 0, 20});
  // The new pose is checked after a frame: the face is then at 20 - 0.5 = 19.5. With a depth of 3
  // it comes forward to 20 - 1.5 = 18.5.
  frames(1);
  auto hit = world().rayCast({0, 0, 0}, {0, 0, 1}, 100.f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 19.5f, 1e-3f);
  b->size = {1, 1, 3};  // a shape change alone is seen too
  frames(1);
  EXPECT_NEAR(world().rayCast({0, 0, 0}, {0, 0, 1}, 100.f)->distance, 18.5f, 1e-3f);
}

// The ray leaves the first box through its far side at z = 1, and that exit must not count as a
// hit either.
TEST_F(Query, RayStartingInsideAColliderSkipsItAndHitsWhatLiesBeyond) {
  box("Around", {0, 0, 0}, {2, 2, 2});
  box("Beyond", {0, 0, 5}, {1, 1, 1});
  auto hit = world().rayCast({0, 0, 0}, {0, 0, 1}, 10.f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Beyond");
  EXPECT_THAT(names(world().rayCastAll({0, 0, 0}, {0, 0, 1}, 10.f)), UnorderedElementsAre("Beyond"));
}

TEST_F(Query, SphereCastDistanceIsHowFarTheCentreTravelled) {
  box("Wall", {0, 0, 5.5f}, {10, 10, 1});  // near face at z = 5
  for (float r : {0.1f, 0.5f, 1.f, 2.f}) {
    auto hit = world().sphereCast({0, 0, 0}, r, {0, 0, 1}, 20.f);
    ASSERT_TRUE(hit.has_value()) << r;
    EXPECT_NEAR(hit->distance, 5.f - r, 2e-3f) << r;
    EXPECT_NEAR(hit->point.z, 5.f, 2e-3f) << r;
    EXPECT_NEAR(hit->normal.z, -1.f, 1e-3f) << r;
  }
  // A radius of 0.5 needs 4.5 m of travel to touch the wall, so 4.4 falls just short.
  EXPECT_FALSE(world().sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 4.4f).has_value());
}

TEST_F(Query, SphereCastDoesNotHitTheCastersOwnCollider) {
  auto* self = sphere("Caster", {0, 0, 0}, 0.5f);
  box("Wall", {0, 0, 5.5f}, {10, 10, 1});
  struct Case {
    Vec3 origin;
    const char* where;
  };
  // Nothing tells the cast who the caster is; its collider is passed over because the sphere
  // overlaps it at the start. Even from z = 0.6 that holds, as the two radii add up to 0.5 + 0.3 =
  // 0.8.
  for (Case c : {Case{{0, 0, 0}, "from inside it"}, Case{{0, 0, 0.6f}, "from just in front of it"},
                 Case{{0, 0, 0.5f}, "from its surface"}}) {
    auto hit = world().sphereCast(c.origin, 0.3f, {0, 0, 1}, 20.f);
    ASSERT_TRUE(hit.has_value()) << c.where;
    EXPECT_EQ(hit->gameObject().name(), "Wall") << c.where;
    EXPECT_NEAR(hit->distance, 5.f - 0.3f - c.origin.z, 2e-3f) << c.where;
  }
  // Cast backwards from in front of the caster: its collider lies in the way and is hit.
  auto back = world().sphereCast({0, 0, 3}, 0.3f, {0, 0, -1}, 20.f);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->collider, self);
  EXPECT_NEAR(back->distance, 3.f - 0.5f - 0.3f, 2e-3f);
}

TEST_F(Query, OverlapSphereFindsTouchingAndInsideColliders) {
  box("Box", {0, 0, 0}, {2, 2, 2});
  sphere("Ball", {5, 0, 0}, 1.f);
  struct Case {
    Vec3 center;
    float radius;
    std::vector<std::string> found;
  };
  // From x = 2.5 the box face at 1 and the ball's surface at 4 are both 1.5 away, so radius 0.4
  // finds neither and 1.6 finds both. From y = 3 the box top at 1 is 2 away, between 1.9 and 2.1.
  for (const Case& c : {Case{{0, 0, 0}, 0.1f, {"Box"}}, Case{{2.5f, 0, 0}, 0.4f, {}},
                        Case{{2.5f, 0, 0}, 1.6f, {"Box", "Ball"}}, Case{{5, 0, 1.5f}, 0.6f, {"Ball"}},
                        Case{{0, 3, 0}, 2.1f, {"Box"}}, Case{{0, 3, 0}, 1.9f, {}}}) {
    std::vector<std::string> got;
    for (auto* col : world().overlapSphere(c.center, c.radius)) got.push_back(col->gameObject().name());
    // Both lists are sorted because the order in which an overlap reports colliders is not part of
    // what is checked.
    std::sort(got.begin(), got.end());
    auto want = c.found;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.center.x << "," << c.center.z << " r " << c.radius;
  }
}

TEST_F(Query, BadInputHitsNothing) {
  box("Box", {0, 0, 5}, {1, 1, 1});
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    Vec3 origin, dir;
    float dist;
  };
  // A zero direction, a value that is not a number and a distance of zero or less all give an
  // empty result, though the box lies straight ahead in most of them.
  for (Case c : {Case{{0, 0, 0}, {0, 0, 0}, 10.f}, Case{{nan, 0, 0}, {0, 0, 1}, 10.f},
                 Case{{0, 0, 0}, {0, nan, 1}, 10.f}, Case{{0, 0, 0}, {0, 0, 1}, nan},
                 Case{{0, 0, 0}, {0, 0, 1}, -1.f}, Case{{0, 0, 0}, {0, 0, 1}, 0.f}}) {
    EXPECT_FALSE(world().rayCast(c.origin, c.dir, c.dist).has_value());
    EXPECT_TRUE(world().rayCastAll(c.origin, c.dir, c.dist).empty());
    EXPECT_FALSE(world().sphereCast(c.origin, 0.1f, c.dir, c.dist).has_value());
  }
  EXPECT_FALSE(world().sphereCast({0, 0, 0}, nan, {0, 0, 1}, 10.f).has_value());
  EXPECT_TRUE(world().overlapSphere({0, 0, 5}, nan).empty());
  // An endless ray is cut at the longest cast, and still hits.
  EXPECT_TRUE(world().rayCast({0, 0, 0}, {0, 0, 3}, inf).has_value());
}

TEST_F(Query, BadShapeValuesDoNotBreakTheWorld) {
  auto* b = box("Odd", {0, 0, 5}, {-2, 0, std::nanf("")});
  auto* s = sphere("Odder", {0, 0, 9}, -1.f);
  s->transform().setLocalScale({0, 0, 0});
  frames(1);
  // Added after the odd shapes have been through a frame, so finding it shows that the world still
  // takes in and reports new colliders.
  box("Fine", {0, 0, 20}, {1, 1, 1});
  auto hits = world().rayCastAll({0, 0, 0}, {0, 0, 1}, 50.f);
  EXPECT_NE(hitOn(hits, "Fine"), nullptr);
  EXPECT_NE(hitOn(hits, "Odd"), nullptr);  // a negative size means its magnitude
  (void)b;
}

TEST_F(Query, FacadeQueriesTheWorldOfTheRunItNames) {
  box("Box", {0, 0, 5}, {1, 1, 1}, 10);
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine other(std::move(cfg));  // made last, so no "latest engine" can stand in for eng()
  EXPECT_FALSE(engine::Physics::rayCast(other, {0, 0, 0}, {0, 0, 1}, 10.f).has_value());
  // A bare layer mask serves as the filter here. The box is on layer 10, so this mask finds it and
  // the inverse misses it.
  EXPECT_TRUE(engine::Physics::rayCast(eng(), {0, 0, 0}, {0, 0, 1}, 10.f, 1u << 10).has_value());
  EXPECT_FALSE(engine::Physics::rayCast(eng(), {0, 0, 0}, {0, 0, 1}, 10.f, ~(1u << 10)).has_value());
  EXPECT_EQ(engine::Physics::rayCastAll(eng(), {0, 0, 0}, {0, 0, 1}, 10.f).size(), 1u);
  EXPECT_NEAR(engine::Physics::sphereCast(eng(), {0, 0, 0}, 0.25f, {0, 0, 1}, 10.f)->distance, 4.25f, 2e-3f);
}
