/*
 * Checks the four styled cities from makeCity, first as plain data and then as a loaded scene. The
 * early tests read the street lines, pieces and landmarks directly; the last writes a city to a
 * temporary content folder, builds it with an engine and asks physics and the navigation mesh
 * about it. They share one cached set of cities through city(), handed out as const.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/nav/NavMesh.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/SceneFolder.h"
#include "tools/citygen/Cities.h"

using citygen::City;
using citygen::PieceKind;

namespace {

// Builds all four cities on the first call and keeps them, since the tests ask for the same ones
// again and again. env must be 1 to 4: it is turned into an array index without a check.
const City& city(int env) {
  static const City cities[4] = {citygen::makeCity(1), citygen::makeCity(2), citygen::makeCity(3),
                                 citygen::makeCity(4)};
  return cities[env - 1];
}

}  // namespace

TEST(Cities, EachModeItsOwnCityTheSameOnEveryRun) {
  std::set<std::string> styles;
  for (int env = 1; env <= 4; ++env) {
    const City& c = city(env);
    styles.insert(c.style);
    // The cached city was built before this fresh one, so state that leaked from one build to the
    // next would show up as different text.
    EXPECT_EQ(citygen::compactScene({{"objects", {citygen::cityObject(citygen::makeCity(env))}}}),
              citygen::compactScene({{"objects", {citygen::cityObject(c)}}}))
        << c.style;
  }
  EXPECT_EQ(styles, (std::set<std::string>{"industrial", "downtown", "suburb", "harbour"}));
  // Own street plans and own palettes, not one city recoloured.
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b) {
      // Each origin is taken off first, because the cities stand hundreds of metres apart and
      // their raw columns would differ even with equal plans.
      std::vector<float> la = city(a).colX, lb = city(b).colX;
      for (float& x : la) x -= city(a).origin.x;
      for (float& x : lb) x -= city(b).origin.x;
      EXPECT_TRUE(la != lb || city(a).rowZ != city(b).rowZ) << a << " " << b;
      // Keys carry the style's name, so both industrial_car and downtown_car can exist while no
      // key is shared.
      for (const auto& [key, colour] : city(a).materials) EXPECT_EQ(city(b).materials.count(key), 0u) << key;
    }
  EXPECT_THROW(citygen::makeCity(0), std::out_of_range);
  EXPECT_THROW(citygen::makeCity(5), std::out_of_range);
}

TEST(Cities, EveryCrossingAndEveryStreetBetweenThemIsOpen) {
  // A person (0.8 m) walks, and the car (1.2 m either side) drives, the middle of every street.
  for (int env = 1; env <= 4; ++env) {
    const City& c = city(env);
    for (size_t i = 0; i < c.colX.size(); ++i)
      for (size_t j = 0; j < c.rowZ.size(); ++j) {
        engine::Vec3 n = c.node(static_cast<int>(i), static_cast<int>(j));
        std::string name = City::nodeName(static_cast<int>(i), static_cast<int>(j));
        EXPECT_TRUE(c.isFree({n.x, n.z}, 0.8f)) << c.style << " " << name;
        EXPECT_TRUE(c.onStreet({n.x, n.z})) << c.style << " " << name;
        // The last column has no neighbour to the east and the last row none to the north, so
        // downtown's 5 by 7 grid gives 28 eastward and 30 northward lines.
        if (i + 1 < c.colX.size()) {
          engine::Vec3 e = c.node(static_cast<int>(i + 1), static_cast<int>(j));
          EXPECT_TRUE(c.isClearLine({n.x, n.z}, {e.x, e.z}, 1.2f)) << c.style << " east of " << name;
        }
        if (j + 1 < c.rowZ.size()) {
          engine::Vec3 s = c.node(static_cast<int>(i), static_cast<int>(j + 1));
          EXPECT_TRUE(c.isClearLine({n.x, n.z}, {s.x, s.z}, 1.2f)) << c.style << " north of " << name;
        }
      }
    for (const auto& [name, p] : c.landmarks) EXPECT_TRUE(c.isFree({p.x, p.z}, 0.8f)) << c.style << " " << name;
  }
}

TEST(Cities, SolidPiecesStandInsideTheWallsAndCoverIsThere) {
  for (int env = 1; env <= 4; ++env) {
    const City& c = city(env);
    std::map<PieceKind, int> kinds;
    for (const auto& p : c.pieces) {
      // The Ground group is left out because its outer walls stand beyond the city's edge and its
      // slab lies below y = 0.
      if (!p.solid || p.group == "Ground") continue;
      ++kinds[p.kind];
      // The second component of these corners holds z, not height.
      engine::Vec2 lo{p.center.x - p.size.x * 0.5f, p.center.z - p.size.z * 0.5f};
      engine::Vec2 hi{p.center.x + p.size.x * 0.5f, p.center.z + p.size.z * 0.5f};
      EXPECT_TRUE(lo.x >= c.origin.x && hi.x <= c.origin.x + c.width && lo.y >= c.origin.z &&
                  hi.y <= c.origin.z + c.depth)
          << c.style << " " << p.group << "/" << p.name;
      EXPECT_GE(p.center.y - p.size.y * 0.5f, -1e-3f) << p.name << " sinks into the ground";
      EXPECT_EQ(c.materials.count(p.material), 1u) << p.name << " " << p.material;
    }
    // Somewhere to hide, something to hide from and light on the streets, in every city.
    EXPECT_GT(kinds[PieceKind::Cover], 0) << c.style;
    EXPECT_GT(kinds[PieceKind::Building], 0) << c.style;
    EXPECT_GT(kinds[PieceKind::Lamp], 0) << c.style;
  }
  EXPECT_EQ(city(2).landmarks.count("Bank"), 1u);
}

TEST(Cities, CrossingNamesReadAsColumnLetterAndRowNumber) {
  const City& c = city(2);
  engine::Vec3 c4 = c.node("C4");
  EXPECT_EQ(c4, engine::Vec3(c.colX[2], 0.f, c.rowZ[3]));
  EXPECT_EQ(City::nodeName(2, 3), "C4");
  EXPECT_EQ(c.node(City::nodeName(static_cast<int>(c.colX.size()) - 1, static_cast<int>(c.rowZ.size()) - 1)),
            engine::Vec3(c.colX.back(), 0.f, c.rowZ.back()));
  // One letter past the last column: F for downtown's five.
  std::string lastCol(1, static_cast<char>('A' + c.colX.size()));
  // Among the bad names, A01 would be a second spelling of A1, and the long run of nines would
  // overflow an int if the parser read it to its end.
  for (const std::string& bad : std::vector<std::string>{"", "A", "a1", "A0", "A01", "1A", "C4x", "C-1", lastCol + "1",
                          "A" + std::to_string(c.rowZ.size() + 1), "A99999999999"}) {
    int col = -1, row = -1;
    EXPECT_FALSE(c.parseNode(bad, col, row)) << bad;
    EXPECT_THROW(c.node(bad), std::out_of_range) << bad;
  }
}

TEST(Cities, TheWrittenCityLoadsIntoItsSolidPiecesAndItsStreetsAreOneNavMesh) {
  for (int env = 1; env <= 4; ++env) {
    const City& c = city(env);
    engine::Json scene = {{"objects", {citygen::cityObject(c)}}};
    const std::string text = citygen::compactScene(scene);
    EXPECT_EQ(engine::Json::parse(text), scene);
    // Declared inside the loop, so its destructor removes the folder before the next city reuses
    // the name.
    krv::test::SceneFolder folder("krv-cities-scene-test");
    folder.write("scenes/city.json", text);
    for (const auto& [key, colour] : c.materials)
      folder.write(citygen::materialPath(key), citygen::materialJson(colour).dump());
    // The bank's name is the scene's sign material, which the level set-up dresses.
    folder.write("materials/gameplay/sign.json", R"({"color": [1, 1, 1, 1]})");
    auto roots = folder.build("scenes/city.json");
    engine::Engine& eng = folder.eng();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_FALSE(roots[0]->activeSelf());
    // cityObject writes the root as inactive, so it is switched on before going live.
    roots[0]->setActive(true);
    eng.goLive(*roots[0]);
    eng.step(1.0 / 60.0);
    size_t solid = 0;
    for (const auto& p : c.pieces) solid += p.solid ? 1 : 0;
    EXPECT_EQ(roots[0]->getComponentsInChildren<engine::BoxCollider>().size(), solid) << c.style;
    // A shot straight down on the first building lands on its roof.
    const auto b = std::find_if(c.pieces.begin(), c.pieces.end(),
                                [](const auto& p) { return p.group == "Buildings" && p.solid; });
    ASSERT_NE(b, c.pieces.end());
    // The ray starts 100 m above the piece's middle, so at 145 m for a 90 m tower, and its 200 m
    // reach ends below the ground.
    auto hit = eng.service<engine::PhysicsWorld>().rayCast(b->center + engine::Vec3(0, 100, 0), {0, -1, 0}, 200.f,
                                                           {1u});
    ASSERT_TRUE(hit.has_value()) << c.style;
    // A building stands at y = 0, so its roof is at its full height.
    EXPECT_NEAR(hit->point.y, b->size.y, 1e-3f) << c.style << " " << b->name;
    // One walkable street network: from the south-west crossing to the far corner and to
    // every landmark.
    engine::NavMesh& mesh = eng.service<engine::Navigation>().mesh();
    const engine::Vec3 from = c.node("A1");
    std::vector<engine::Vec3> goals = {
        c.node(static_cast<int>(c.colX.size()) - 1, static_cast<int>(c.rowZ.size()) - 1)};
    for (const auto& [name, p] : c.landmarks) goals.push_back(p);
    for (const engine::Vec3& to : goals) {
      engine::NavPath path = mesh.findPath(from, to);
      EXPECT_EQ(path.status, engine::NavPathStatus::Complete) << c.style << " to " << to.x << " " << to.z;
      if (!path.corners.empty()) {
        EXPECT_LT(glm::length(path.corners.back() - to), 0.5f) << c.style;
      }
    }
  }
}
