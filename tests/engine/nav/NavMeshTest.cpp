// The mesh Recast builds from boxes, spheres and capsules, and the Detour queries on it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/nav/NavSettings.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/nav/NavFixture.h"

namespace krv::test {
namespace {

using engine::Vec3;

// Empty on purpose: it gives these tests a suite name and a type that the placing functions of the
// parameter structs can take.
class NavMeshTest : public NavFixture {};

// One solid for SolidInside. The name becomes part of the test name, so it must be unique and hold
// only letters, digits and underscores.
struct SolidCase {
  const char* name;
  std::function<void(NavMeshTest&)> place;  // puts a solid around the origin, on the floor
};

class SolidInside : public NavMeshTest, public ::testing::WithParamInterface<SolidCase> {};

// The place function must run before the mesh is fetched, since the mesh is made from the
// colliders that are in the scene by then. A solid treated as a hollow shell would leave walkable
// floor inside it, and the first two queries would find that floor.
TEST_P(SolidInside, TheFloorInsideASolidIsNotMeshButTheFloorBesideItIs) {
  floor();
  GetParam().place(*this);
  const engine::NavMesh& m = nav().mesh();
  // The search box has to stay small. The turned and unturned buildings reach 4 m from the origin,
  // so with 0.4 m sideways no floor outside can answer for a point inside. The 1 m in height keeps
  // the roof, 8 m up, from answering.
  const Vec3 ext{0.4f, 1.f, 0.4f};
  EXPECT_FALSE(m.nearestPoint({0.f, 0.f, 0.f}, ext).has_value());
  // A second point off the centre, still well within every solid in the list.
  EXPECT_FALSE(m.nearestPoint({1.f, 0.f, 0.5f}, ext).has_value());
  EXPECT_TRUE(m.nearestPoint({9.f, 0.f, 0.f}, ext).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolidInside,
    ::testing::Values(
        SolidCase{"building", [](NavMeshTest& t) { t.box("Building", {0.f, 4.f, 0.f}, {8.f, 8.f, 8.f}); }},
        SolidCase{"turned_building", [](NavMeshTest& t) { t.box("Building", {0.f, 4.f, 0.f}, {8.f, 8.f, 8.f}, 30.f); }},
        SolidCase{"dome",
                  [](NavMeshTest& t) {
                    auto* go = t.eng().createObject("Dome");
                    // The centre is 1 m above the floor and the radius 4 m, so at floor height the
                    // dome is sqrt(16 - 1) = 3.87 m in radius. Both inner points lie within that,
                    // and x = 9 lies well outside.
                    go->transform().setPosition({0.f, 1.f, 0.f});
                    go->addComponent<engine::SphereCollider>()->radius = 4.f;
                  }},
        SolidCase{"lying_tank",
                  [](NavMeshTest& t) {
                    auto* go = t.eng().createObject("Tank");
                    // With its axis 2 m up and a radius of 3 m, the tank sinks 1 m into the floor
                    // and covers sqrt(9 - 4) = 2.24 m to each side of the axis at floor height.
                    go->transform().setPosition({0.f, 2.f, 0.f});
                    auto* c = go->addComponent<engine::CapsuleCollider>();
                    c->radius = 3.f;
                    c->height = 12.f;
                    c->direction = 0;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshTest, RaycastStopsAtTheEdgeInFrontOfABoxAndRunsFreeWithout) {
  floor();
  box("Pillar", {0.f, 2.f, 0.f}, {4.f, 4.f, 4.f});
  const engine::NavMesh& m = nav().mesh();

  // The pillar's face is at x = -2 and the agent radius moves the mesh edge to -2.5, so a ray from
  // -10 runs 7.5 m. The 0.3 m tolerance allows for the edge being rounded to voxels.
  engine::NavHit h = m.raycast({-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f});
  ASSERT_TRUE(h.hit);
  EXPECT_NEAR(h.position.x, -2.5f, 0.3f);  // the box's face, less the agent radius
  EXPECT_NEAR(h.position.z, 0.f, 1e-3f);
  EXPECT_NEAR(h.distance, 7.5f, 0.3f);
  // The normal points back towards the start of the ray, out of the obstacle.
  EXPECT_NEAR(h.normal.x, -1.f, 1e-3f);

  // At z = 5 the ray passes 2.5 m clear of the widened pillar. Without a hit, position and
  // distance describe the end of the ray.
  engine::NavHit free = m.raycast({-10.f, 0.f, 5.f}, {10.f, 0.f, 5.f});
  EXPECT_FALSE(free.hit);
  EXPECT_NEAR(free.position.x, 10.f, 1e-3f);
  EXPECT_NEAR(free.distance, 20.f, 1e-2f);

  // x = 100 is far off the floor, which ends at 20. A ray that cannot start counts as blocked at
  // once, so a caller never takes it for a free way.
  engine::NavHit off = m.raycast({100.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
  EXPECT_TRUE(off.hit);
  EXPECT_EQ(off.distance, 0.f);
}

TEST_F(NavMeshTest, AStraightPathAcrossSeveralTilesHasNoDetourAtTheSeams) {
  floor();  // 40 m of 16 m tiles
  // A 40 m floor needs at least three 16 m tiles a side, so this diagonal crosses seams both ways.
  // The direct line is 48.84 m long and the limit below leaves about half a metre over it.
  engine::NavPath p = nav().mesh().findPath({-18.f, 0.f, -17.f}, {18.f, 0.f, 16.f});
  ASSERT_EQ(p.status, engine::NavPathStatus::Complete);
  // A gap at a seam would send it metres round; the polygon search may only clip a tile corner.
  EXPECT_LT(p.length(), 1.01f * std::hypot(36.f, 33.f));
}

TEST_F(NavMeshTest, APathIntoAWalledYardEndsShortAndAPathOffTheMeshIsInvalid) {
  floor();
  // A closed yard: four walls too high to climb, no gate.
  box("North", {0.f, 1.5f, 5.f}, {10.3f, 3.f, 0.3f});
  // Each wall is 10.3 m long and so ends 5.15 m from the middle, level with the outer face of the
  // wall it meets. The corners overlap and leave no slit to path through.
  box("South", {0.f, 1.5f, -5.f}, {10.3f, 3.f, 0.3f});
  box("East", {5.f, 1.5f, 0.f}, {0.3f, 3.f, 10.3f});
  box("West", {-5.f, 1.5f, 0.f}, {0.3f, 3.f, 10.3f});
  const engine::NavMesh& m = nav().mesh();

  // The goal is on the mesh but cut off from the start, which gives Partial and not Invalid.
  engine::NavPath inside = m.findPath({-15.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
  ASSERT_EQ(inside.status, engine::NavPathStatus::Partial);
  // More than 5 m from the middle means the path ended outside: the wall's outer face is at 5.15
  // m, and the agent radius adds another 0.5 m.
  EXPECT_GT(flatDistance(inside.corners.back(), {0.f, 0.f, 0.f}), 5.f);

  // Here the goal itself has no mesh near it, so there is no path and no corner to walk to.
  engine::NavPath nowhere = m.findPath({-15.f, 0.f, 0.f}, {300.f, 0.f, 0.f});
  EXPECT_EQ(nowhere.status, engine::NavPathStatus::Invalid);
  EXPECT_TRUE(nowhere.corners.empty());
}

struct ReachCase {
  const char* name;
  std::function<void(NavMeshTest&)> place;
  Vec3 top;        // a point on the surface to reach
  bool reachable;  // within maxClimb and maxSlope of the floor
};

class Reach : public NavMeshTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(Reach, StepsAndSlopesAreWalkedUpOnlyWithinClimbAndSlope) {
  floor();
  const ReachCase& c = GetParam();
  c.place(*this);
  engine::NavPath p = nav().mesh().findPath({-12.f, 0.f, 0.f}, c.top);
  if (c.reachable) {
    ASSERT_EQ(p.status, engine::NavPathStatus::Complete);
    // The height of the last corner shows that the path ends on top of the obstacle and not on the
    // floor beneath it.
    EXPECT_NEAR(p.corners.back().y, c.top.y, 0.3f);  // voxels and height detail round up on a slope
  } else {
    // Partial and Invalid are both accepted: the surface may have mesh of its own or none at all.
    EXPECT_NE(p.status, engine::NavPathStatus::Complete);
  }
}

// A ramp: a slab 12 m long, 0.4 m thick, tipped by `degrees` about x, lower end on the floor.
void ramp(NavMeshTest& t, float degrees) {
  float r = degrees * 0.017453292f;
  // The height is chosen so that the top edge of the lower end lies at y = 0, level with the
  // floor: 6 sin r lifts the lower end and 0.2 cos r takes off half the thickness. For 25 degrees
  // that is 2.54 - 0.18 = 2.35 m. A higher centre would put a step in front of the slope and test
  // the climb as well.
  t.box("Ramp", {0.f, 6.f * std::sin(r) - 0.2f * std::cos(r), 0.f}, {6.f, 0.4f, 12.f});
  t.eng().find("Ramp")->transform().setEulerAngles({-degrees, 0.f, 0.f});  // negative pitch: the far end up
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reach,
    ::testing::Values(
        ReachCase{"step_30cm", [](NavMeshTest& t) { t.box("Step", {0.f, 0.15f, 0.f}, {6.f, 0.3f, 6.f}); },
                  {0.f, 0.3f, 0.f}, true},
        ReachCase{"step_70cm", [](NavMeshTest& t) { t.box("Step", {0.f, 0.35f, 0.f}, {6.f, 0.7f, 6.f}); },
                  {0.f, 0.7f, 0.f}, false},
        ReachCase{"ramp_25_degrees", [](NavMeshTest& t) { ramp(t, 25.f); }, {0.f, 6.f * 0.4226f, 0.f}, true},
        ReachCase{"ramp_55_degrees", [](NavMeshTest& t) { ramp(t, 55.f); }, {0.f, 6.f * 0.8192f, 0.f}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshTest, SamplePositionFindsTheFloorOnlyWithinTheDistance) {
  floor();
  const engine::NavMesh& m = nav().mesh();
  // The point hangs 0.6 m above the floor, so a distance of 1 reaches it and 0.3 does not.
  auto near = m.samplePosition({2.f, 0.6f, 3.f}, 1.f);
  ASSERT_TRUE(near.has_value());
  EXPECT_NEAR(near->y, 0.f, 0.15f);
  // The floor lies straight below, so the sample must not drift sideways.
  EXPECT_NEAR(near->x, 2.f, 1e-3f);
  EXPECT_FALSE(m.samplePosition({2.f, 0.6f, 3.f}, 0.3f).has_value());
  EXPECT_FALSE(m.samplePosition({2.f, 0.6f, 3.f}, -1.f).has_value());
}

TEST_F(NavMeshTest, BadNumbersInQueriesFindNothing) {
  floor();
  const engine::NavMesh& m = nav().mesh();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(m.nearestPoint({nan, 0.f, 0.f}).has_value());
  EXPECT_FALSE(m.nearestPoint({0.f, 0.f, 0.f}, {inf, 1.f, 1.f}).has_value());
  EXPECT_EQ(m.findPath({0.f, 0.f, 0.f}, {nan, 0.f, 0.f}).status, engine::NavPathStatus::Invalid);
  // A ray with an unusable end counts as blocked, the same answer as for a start off the mesh.
  EXPECT_TRUE(m.raycast({0.f, 0.f, 0.f}, {inf, 0.f, 0.f}).hit);
}

TEST_F(NavMeshTest, TheSameGeometryBuildsTheSameMeshWhateverTheThreadCount) {
  floor();
  box("A", {3.f, 2.f, 4.f}, {4.f, 4.f, 2.f}, 15.f);
  box("B", {-6.f, 1.f, -3.f}, {2.f, 2.f, 6.f});
  engine::NavSettings one = settings(), many = settings();
  one.buildThreads = 1;
  many.buildThreads = 8;
  // Taken once and given to both builds, so that the thread count is their only difference.
  engine::NavGeometry g = nav().sceneGeometry();
  auto a = engine::NavMesh::build(g, one), b = engine::NavMesh::build(g, many);
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
  for (Vec3 to : {Vec3{15.f, 0.f, 15.f}, Vec3{-15.f, 0.f, 12.f}, Vec3{10.f, 0.f, -14.f}}) {
    engine::NavPath pa = a->findPath({-15.f, 0.f, -15.f}, to), pb = b->findPath({-15.f, 0.f, -15.f}, to);
    ASSERT_EQ(pa.corners.size(), pb.corners.size());
    // Compared exactly, without a tolerance: tiles finished in another order must not change a
    // single corner.
    for (size_t i = 0; i < pa.corners.size(); ++i) EXPECT_EQ(pa.corners[i], pb.corners[i]);
  }
}

}  // namespace
}  // namespace krv::test
