/*
 * Tests a seeded generator that fills a square with streets, walls and buildings as a flat list of
 * boxes. The first tests check that list alone: repeatability, exact count, no overlaps, open
 * streets and refused parameters. The last two take it into an engine by different roads, once
 * through build() and once through scene JSON, and compare the colliders with the boxes index by
 * index, so both must keep the list's order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/scene/SceneBuilder.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SceneFolder.h"
#include "tools/citygen/CityGen.h"

using citygen::Box;
using citygen::BoxKind;
using citygen::CityParams;

namespace {

// True when the boxes share volume. Centre distance is compared with the sum of half sizes on each
// axis, less a small margin, so two 4 m boxes whose centres are exactly 4 m apart merely touch and
// do not count.
bool overlap(const Box& a, const Box& b) {
  engine::Vec3 d = glm::abs(a.center - b.center), e = (a.size + b.size) * 0.5f;
  return d.x < e.x - 1e-4f && d.y < e.y - 1e-4f && d.z < e.z - 1e-4f;
}

// Compares footprints in x and z and ignores height; a box that ends on the street's edge is not
// on it.
bool onStreet(const Box& b, const citygen::Street& s) {
  return b.center.x + b.size.x * 0.5f > s.minX + 1e-4f && b.center.x - b.size.x * 0.5f < s.maxX - 1e-4f &&
         b.center.z + b.size.z * 0.5f > s.minZ + 1e-4f && b.center.z - b.size.z * 0.5f < s.maxZ - 1e-4f;
}

// Fields other than these two keep their defaults.
CityParams params(int count, float size = 300.f) {
  CityParams p;
  p.colliderCount = count;
  p.size = size;
  return p;
}

}  // namespace

TEST(CityGen, SameSeedSameCityOtherSeedOtherCity) {
  auto a = citygen::generate(42, params(600));
  auto b = citygen::generate(42, params(600));
  auto c = citygen::generate(43, params(600));
  // Stops here on a mismatch, since the loop indexes both lists.
  ASSERT_EQ(a.boxes.size(), b.boxes.size());
  for (size_t i = 0; i < a.boxes.size(); ++i) {
    EXPECT_EQ(a.boxes[i].center, b.boxes[i].center);
    EXPECT_EQ(a.boxes[i].size, b.boxes[i].size);
  }
  EXPECT_EQ(citygen::toScene(a).dump(), citygen::toScene(b).dump());
  EXPECT_NE(citygen::toScene(a).dump(), citygen::toScene(c).dump());
}

TEST(CityGen, ExactColliderCountNoOverlapsStreetsOpenInsideTheSquare) {
  struct Case {
    int count;
    float size;
    uint64_t seed;
  };
  for (Case c : {Case{1, 300.f, 1}, Case{2, 300.f, 2}, Case{250, 120.f, 3}, Case{2000, 300.f, 7}, Case{2000, 300.f, 8}}) {
    auto city = citygen::generate(c.seed, params(c.count, c.size));
    ASSERT_EQ(city.boxes.size(), static_cast<size_t>(c.count)) << c.count;
    EXPECT_EQ(city.boxes[0].kind, BoxKind::Ground);
    EXPECT_NEAR(city.boxes[0].center.y + city.boxes[0].size.y * 0.5f, 0.f, 1e-6f);  // ground top at y = 0
    const float half = c.size * 0.5f;
    bool sawWall = false, sawBuilding = false;
    // Box 0 is the ground and part of the count, so a count of 1 leaves nothing for this loop.
    for (size_t i = 1; i < city.boxes.size(); ++i) {
      const Box& b = city.boxes[i];
      sawWall |= b.kind == BoxKind::Wall;
      sawBuilding |= b.kind == BoxKind::Building;
      EXPECT_NEAR(b.center.y - b.size.y * 0.5f, 0.f, 1e-4f) << "stands on the ground: " << i;
      EXPECT_LE(std::fabs(b.center.x) + b.size.x * 0.5f, half + 1e-3f) << i;
      EXPECT_LE(std::fabs(b.center.z) + b.size.z * 0.5f, half + 1e-3f) << i;
      for (const auto& s : city.streets) EXPECT_FALSE(onStreet(b, s)) << "box " << i << " blocks a street";
      // An assert, because one misplaced box among 2000 could otherwise report failure after
      // failure.
      for (size_t j = i + 1; j < city.boxes.size(); ++j) ASSERT_FALSE(overlap(b, city.boxes[j])) << i << " " << j;
    }
    // A city of one or two boxes has no room for both kinds.
    if (c.count >= 250) {
      EXPECT_TRUE(sawWall && sawBuilding) << c.count;
    }
  }
}

TEST(CityGen, ParametersThatCannotMakeACityAreRefusedWithAReason) {
  struct Case {
    CityParams p;
    const char* mentions;
  };
  auto with = [](auto change) {
    CityParams p;
    change(p);
    return p;
  };
  // NaN is listed apart from zero because it fails every ordered comparison, so a test such as
  // size <= 0 would let it pass.
  for (const Case& c : {Case{with([](CityParams& p) { p.size = 0; }), "size"},
                        Case{with([](CityParams& p) { p.size = std::nanf(""); }), "size"},
                        Case{with([](CityParams& p) { p.colliderCount = 0; }), "colliderCount"},
                        Case{with([](CityParams& p) { p.streetWidth = 70; }), "streets"},
                        Case{with([](CityParams& p) { p.wallFraction = 1.5f; }), "wallFraction"},
                        Case{with([](CityParams& p) { p.minHeight = 10, p.maxHeight = 5; }), "height"},
                        Case{with([](CityParams& p) { p.size = 40, p.colliderCount = 5000; }), "too many"}}) {
    try {
      citygen::generate(1, c.p);
      ADD_FAILURE() << "accepted: " << c.mentions;
    } catch (const citygen::CityError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

class CityBuild : public krv::test::EngineFixture {};

TEST_F(CityBuild, EveryBoxBecomesABoxColliderOnTheCityLayerThatRaysHit) {
  auto city = citygen::generate(5, params(300, 150.f));
  engine::GameObject* root = citygen::build(eng(), city);
  frames(1);
  auto colliders = root->getComponentsInChildren<engine::BoxCollider>();
  ASSERT_EQ(colliders.size(), city.boxes.size());
  auto& world = eng().service<engine::PhysicsWorld>();
  // Every 37th of the 300 boxes, nine in all. Index 0 is the ground, so its ray also needs the
  // middle of the city to be open to the sky.
  for (size_t i = 0; i < city.boxes.size(); i += 37) {
    const Box& b = city.boxes[i];
    EXPECT_EQ(colliders[i]->gameObject().layer(), citygen::kLayer);
    // Straight down onto the box's middle: its top face.
    auto hit = world.rayCast(b.center + engine::Vec3(0, 100, 0), {0, -1, 0}, 200.f, {1u << citygen::kLayer});
    ASSERT_TRUE(hit.has_value()) << i;
    EXPECT_EQ(hit->collider, colliders[i]) << i;
    EXPECT_NEAR(hit->point.y, b.center.y + b.size.y * 0.5f, 1e-3f) << i;
  }
}

TEST(CityScene, TheWrittenSceneLoadsIntoTheSameColliders) {
  auto city = citygen::generate(9, params(120, 100.f));
  krv::test::SceneFolder folder("krv-citygen-scene-test");
  folder.write("scenes/city.json", citygen::toScene(city).dump(1));
  auto roots = folder.build("scenes/city.json");
  ASSERT_EQ(roots.size(), 1u);
  folder.eng().goLive(*roots[0]);
  auto colliders = roots[0]->getComponentsInChildren<engine::BoxCollider>();
  ASSERT_EQ(colliders.size(), city.boxes.size());
  for (size_t i = 0; i < city.boxes.size(); ++i) {
    // Exact comparison: the floats must come back from the JSON text unchanged.
    EXPECT_EQ(colliders[i]->size, city.boxes[i].size) << i;
    EXPECT_EQ(colliders[i]->transform().position(), city.boxes[i].center) << i;
    EXPECT_EQ(colliders[i]->gameObject().layer(), citygen::kLayer);
  }
  EXPECT_EQ(colliders[1]->gameObject().name(), "Building 1");
}
