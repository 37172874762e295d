// Baked meshes: used when they match the scene (each variant of a scene its own, found by its
// stamp), detected and rebuilt when stale or damaged, and never changed by the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "engine/nav/NavHash.h"
#include "engine/nav/NavMeshCache.h"
#include "tests/engine/nav/NavFixture.h"

namespace krv::test {
namespace {

using engine::Vec3;
using Bytes = std::vector<char>;

Bytes readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

/// A scene named "Yard" whose content folder is a fresh temporary one.
class NavMeshCacheTest : public NavFixture {
 public:
  NavMeshCacheTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir_ = std::filesystem::temp_directory_path() / ("krv_navcache_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = dir_;
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    eng().setSceneIdentity("Yard", 0);
    nav().setSettings(settings());
  }
  ~NavMeshCacheTest() override {
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path cache() { return nav().cachePath("Yard"); }
  /// What krv-navbake does: the scene's mesh as it is now, written to content/navmesh/Yard.bin.
  void bake() { engine::NavMeshCache::write(cache(), *engine::NavMesh::build(nav().sceneGeometry(), nav().settings())); }
  bool logContains(std::string_view part) const {
    for (auto& l : engine_->log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  bool crosses() { return !nav().mesh().raycast({-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}).hit; }
  /// A floor with a crate on it, baked, and the mesh made again: from the bake.
  void crateFromItsBake() {
    floor();
    box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}, 30.f);
    bake();
    nav().rebuild();
  }

  std::filesystem::path dir_;
};

TEST_F(NavMeshCacheTest, AMatchingBakeIsReadInsteadOfBuilding) {
  crateFromItsBake();
  ASSERT_EQ(nav().meshSource(), engine::Navigation::Source::Cache);
  auto built = engine::NavMesh::build(nav().sceneGeometry(), nav().settings());
  engine::NavPath a = nav().mesh().findPath({-10.f, 0.f, 0.f}, {10.f, 0.f, 1.f});
  engine::NavPath b = built->findPath({-10.f, 0.f, 0.f}, {10.f, 0.f, 1.f});
  ASSERT_EQ(a.status, engine::NavPathStatus::Complete);
  ASSERT_EQ(a.corners.size(), b.corners.size());
  for (size_t i = 0; i < a.corners.size(); ++i) EXPECT_EQ(a.corners[i], b.corners[i]);
  EXPECT_FALSE(logContains("navigation cache"));
}

TEST_F(NavMeshCacheTest, WithoutABakeTheMeshIsBuiltQuietly) {
  floor();
  EXPECT_TRUE(crosses());
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Built);
  EXPECT_FALSE(logContains("navigation cache"));
}

TEST_F(NavMeshCacheTest, EachVariantOfASceneFindsItsOwnStampedBake) {
  // Two cities under one holder, one switched on at a time, as the gameplay scene's levels do.
  floor();
  engine::GameObject* holder = eng().createObject("Cities");
  engine::GameObject* a = eng().createObject("A", &holder->transform());
  engine::GameObject* b = eng().createObject("B", &holder->transform());
  box("WallA", {0.f, 1.f, 0.f}, {1.f, 2.f, 30.f}, 0.f, a);
  box("WallB", {0.f, 1.f, 5.f}, {30.f, 2.f, 1.f}, 0.f, b);
  const auto only = [&](engine::GameObject* on) {
    a->setActive(on == a);
    b->setActive(on == b);
    return engine::NavMesh::stampFor(nav().sceneGeometry(), nav().settings());
  };
  const uint64_t stampA = only(a), stampB = only(b);
  ASSERT_NE(stampA, stampB);
  for (engine::GameObject* on : {a, b}) {
    const uint64_t stamp = only(on);
    engine::NavMeshCache::write(nav().cachePath("Yard", stamp), *engine::NavMesh::build(nav().sceneGeometry(), nav().settings()));
  }
  EXPECT_FALSE(std::filesystem::exists(cache())) << "no unstamped bake";
  for (engine::GameObject* on : {b, a}) {
    const uint64_t stamp = only(on);
    nav().rebuild();
    EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Cache) << on->name();
    EXPECT_EQ(nav().mesh().stamp(), stamp) << on->name();
    EXPECT_EQ(crosses(), on == b) << on->name() << "'s wall is in its mesh";
  }
  // A variant no bake was made for (both off) is built, quietly: nothing stale was read.
  only(nullptr);
  nav().rebuild();
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Built);
  EXPECT_TRUE(crosses());
  EXPECT_FALSE(logContains("navigation cache"));
}

struct StaleCase {
  const char* name;
  std::function<void(NavMeshCacheTest&)> change;  // after the bake
  std::function<bool(NavMeshCacheTest&)> seen;     // the mesh in use reflects the change
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class Stale : public NavMeshCacheTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(Stale, ABakeOfOtherGeometryOrSettingsIsDetectedAndRebuiltAndLeftAsItWas) {
  floor();
  bake();
  const Bytes baked = readAll(cache());
  GetParam().change(*this);
  nav().rebuild();
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Built);
  EXPECT_TRUE(GetParam().seen(*this));
  EXPECT_EQ(nav().mesh().stamp(), engine::NavMesh::stampFor(nav().sceneGeometry(), nav().settings()));
  EXPECT_TRUE(logContains("made from other geometry or settings"));
  EXPECT_EQ(readAll(cache()), baked);
}

// After an unload (a restart of the level) the mesh is neither read nor baked again when the scene
// is the same: here the file it was read from is gone, and the mesh still reports it as its source.
TEST_F(NavMeshCacheTest, ARestartTakesTheUnloadedScenesMeshBack) {
  crateFromItsBake();
  ASSERT_EQ(nav().meshSource(), engine::Navigation::Source::Cache);
  std::filesystem::remove(cache());
  nav().sceneUnloading(eng());
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::None);
  EXPECT_FALSE(crosses());
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Cache);
  EXPECT_EQ(nav().mesh().stamp(), engine::NavMesh::stampFor(nav().sceneGeometry(), nav().settings()));
}

TEST_P(Stale, AfterAnUnloadOtherGeometryOrSettingsGetAMeshOfTheirOwn) {
  floor();
  ASSERT_TRUE(crosses());
  nav().sceneUnloading(eng());
  GetParam().change(*this);
  EXPECT_TRUE(GetParam().seen(*this));
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Built);
  EXPECT_EQ(nav().mesh().stamp(), engine::NavMesh::stampFor(nav().sceneGeometry(), nav().settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stale,
    ::testing::Values(
        StaleCase{"box_added", [](NavMeshCacheTest& t) { t.box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f}); },
                  [](NavMeshCacheTest& t) { return !t.crosses(); }},
        StaleCase{"floor_moved_a_centimetre",
                  [](NavMeshCacheTest& t) { t.eng().find("Floor")->transform().setPosition({0.f, -0.49f, 0.f}); },
                  [](NavMeshCacheTest& t) {
                    auto p = t.nav().mesh().nearestPoint({0.f, 0.f, 0.f});
                    return p && p->y > 0.005f;
                  }},
        StaleCase{"wider_agents",
                  [](NavMeshCacheTest& t) {
                    engine::NavSettings s = t.settings();
                    s.agentRadius = 2.f;
                    t.nav().setSettings(s);
                  },
                  [](NavMeshCacheTest& t) {
                    return !t.nav().mesh().nearestPoint({19.f, 0.f, 0.f}, {0.2f, 1.f, 0.2f}).has_value();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

/// Rewrites the checksum so that only the deeper checks can catch a forged change.
void resum(Bytes& b) {
  engine::NavHash h;
  h.bytes(b.data(), b.size() - 8);
  uint64_t s = h.result();
  std::memcpy(b.data() + b.size() - 8, &s, 8);
}
template <class T>
void poke(Bytes& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof(T));
}

// Offsets in the file: 20 the agent radius, 52 and 56 the tile width and depth, 68 the tile count, 72 the first tile's size, 76 its Detour header
// (polygon count at +24, vertex count at +28, bounds at +72, vertices from +100).
/// Where the first tile's first polygon keeps its height detail (vertex base, triangle base,
/// vertex count, triangle count), behind the vertices, polygons and links.
size_t firstDetail(const Bytes& b) {
  auto count = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + 76 + at, sizeof v);
    return static_cast<size_t>(v);
  };
  auto align4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
  return 76 + 100 + align4(12 * count(28)) + align4(32 * count(24)) + align4(12 * count(32));
}
/// The first triangle of that detail.
size_t firstDetailTriangle(const Bytes& b) {
  int32_t details, detailVerts;
  std::memcpy(&details, b.data() + 76 + 36, 4);
  std::memcpy(&detailVerts, b.data() + 76 + 40, 4);
  uint32_t triBase;
  std::memcpy(&triBase, b.data() + firstDetail(b) + 4, 4);
  return firstDetail(b) + ((12 * static_cast<size_t>(details) + 3) & ~size_t{3}) +
         ((12 * static_cast<size_t>(detailVerts) + 3) & ~size_t{3}) + 4 * triBase;
}
struct BrokenCase {
  const char* name;
  std::function<void(Bytes&)> damage;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class Broken : public NavMeshCacheTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(Broken, ADamagedBakeIsReportedAndTheSceneGetsABuiltMesh) {
  floor();
  box("Crate", {0.f, 1.f, 0.f}, {2.f, 2.f, 2.f});
  bake();
  Bytes b = readAll(cache());
  GetParam().damage(b);
  writeAll(cache(), b);
  nav().rebuild();
  EXPECT_EQ(nav().meshSource(), engine::Navigation::Source::Built);
  EXPECT_FALSE(crosses());
  EXPECT_EQ(nav().mesh().findPath({-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}).status, engine::NavPathStatus::Complete);
  EXPECT_TRUE(logContains("navigation cache " + cache().string()));
  EXPECT_EQ(readAll(cache()), b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Broken,
    ::testing::Values(BrokenCase{"empty", [](Bytes& b) { b.clear(); }},
                      BrokenCase{"cut_in_half", [](Bytes& b) { b.resize(b.size() / 2); }},
                      BrokenCase{"text", [](Bytes& b) { b.assign({'{', '}', '\n'}); }},
                      BrokenCase{"one_byte_flipped", [](Bytes& b) { b[b.size() / 2] ^= 0x10; }},
                      BrokenCase{"forged_polygon_count",
                                 [](Bytes& b) {
                                   poke<int32_t>(b, 76 + 24, 1 << 20);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_vertex_count",
                                 [](Bytes& b) {
                                   poke<int32_t>(b, 76 + 28, 0);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_tile_count",
                                 [](Bytes& b) {
                                   poke<uint32_t>(b, 68, 1u << 30);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_tile_size",
                                 [](Bytes& b) {
                                   poke<uint32_t>(b, 72, 0xfffffff0u);
                                   resum(b);
                                 }},
                      // Found by the navmesh fuzzer: Detour's nearest-point search overflowed on
                      // such a vertex and read through a null pointer.
                      BrokenCase{"forged_vertex_far_off_its_tile",
                                 [](Bytes& b) {
                                   poke<float>(b, 76 + 100 + 4, -1.7e38f);
                                   resum(b);
                                 }},
                      // Found by the navmesh fuzzer too: the nearest-point search found no
                      // detail edge to stop at and read through a null pointer.
                      BrokenCase{"forged_polygon_without_height_detail",
                                 [](Bytes& b) {
                                   poke<uint8_t>(b, firstDetail(b) + 9, 0);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_flat_detail_triangle",
                                 [](Bytes& b) {
                                   const size_t tri = firstDetailTriangle(b);
                                   poke<uint8_t>(b, tri + 1, b[tri]);
                                   poke<uint8_t>(b, tri + 2, b[tri]);
                                   resum(b);
                                 }},
                      // Found by the navmesh fuzzer: the first polygon's detail triangles with no
                      // edge flagged as on its outline, where Detour's nearest point looks for one.
                      BrokenCase{"forged_detail_without_outline_edges",
                                 [](Bytes& b) {
                                   const size_t first = firstDetailTriangle(b);
                                   uint8_t count;
                                   std::memcpy(&count, b.data() + firstDetail(b) + 9, 1);
                                   for (size_t t = 0; t < count; ++t) poke<uint8_t>(b, first + 4 * t + 3, 0);
                                   resum(b);
                                 }},
                      // Found by the navmesh fuzzer as a hang: a query walked the tiles of its
                      // search box, billions of them.
                      BrokenCase{"forged_tile_of_a_micrometre",
                                 [](Bytes& b) {
                                   poke<float>(b, 52, 1e-6f);
                                   poke<float>(b, 56, 1e-6f);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_agent_a_kilometre_wide",
                                 [](Bytes& b) {
                                   poke<float>(b, 20, 1000.f);
                                   resum(b);
                                 }},
                      BrokenCase{"forged_bounds_not_a_number",
                                 [](Bytes& b) {
                                   poke<float>(b, 76 + 72, std::nanf(""));
                                   resum(b);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshCacheTest, WritingWhereNoFileCanBeIsAnErrorAndLeavesNothingBehind) {
  floor();
  auto mesh = engine::NavMesh::build(nav().sceneGeometry(), nav().settings());
  writeAll(dir_ / "plain", {'x'});
  EXPECT_THROW(engine::NavMeshCache::write(dir_ / "plain" / "Yard.bin", *mesh), engine::NavMeshError);
  EXPECT_EQ(readAll(dir_ / "plain"), Bytes{'x'});
  EXPECT_EQ(engine::NavMeshCache::stampOf(dir_ / "plain"), 0u);

  engine::NavMeshCache::write(cache(), *mesh);
  EXPECT_EQ(engine::NavMeshCache::stampOf(cache()), mesh->stamp());
  EXPECT_FALSE(std::filesystem::exists(cache().string() + ".tmp"));
}

}  // namespace
}  // namespace krv::test
