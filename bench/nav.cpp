// Navigation on the 300 m x 300 m test city (2,000 boxes): building its mesh, reading it back
// from a baked file, and one navigation phase for crowds of agents walking between random
// street points.
//
//   krv_bench_nav --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavSettings.h"
#include "engine/nav/Navigation.h"
#include "engine/scene/SceneBuilder.h"
#include "bench/BenchCity.h"

namespace {

constexpr float kFrame = 1.f / 60.f;  // seconds

/// splitmix64, so every run walks the same routes.
struct Rng {
  uint64_t s;
  float unit() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<float>((z ^ (z >> 31)) >> 40) / 16777216.f;
  }
};

struct TestCity {
  std::unique_ptr<engine::Engine> engine;
  citygen::CityBlock block;
  engine::NavSettings settings;
  engine::NavGeometry geometry;
  std::filesystem::path cache;

  TestCity() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    block = bench::buildBenchCity(*engine);
    settings = engine->service<engine::Navigation>().settings();
    geometry = engine::NavGeometry::fromScene(*engine, settings);
    cache = std::filesystem::temp_directory_path() / "krv_bench_nav_city.bin";
  }
  /// A point on a street, walkable whatever the buildings do.
  engine::Vec3 streetPoint(Rng& rng) const {
    const citygen::Street& s = block.streets[static_cast<size_t>(rng.unit() * static_cast<float>(block.streets.size())) %
                                             block.streets.size()];
    return {s.minX + 1.f + (s.maxX - s.minX - 2.f) * rng.unit(), 0.f, s.minZ + 1.f + (s.maxZ - s.minZ - 2.f) * rng.unit()};
  }
};

TestCity& city() {
  static TestCity c;
  return c;
}

/// Arg: build threads (0 = one per core, as the game builds).
void BM_NavBuildCity300(benchmark::State& state) {
  TestCity& c = city();
  engine::NavSettings s = c.settings;
  s.buildThreads = static_cast<int>(state.range(0));
  int polys = 0, tiles = 0;
  for (auto _ : state) {
    auto mesh = engine::NavMesh::build(c.geometry, s);
    polys = mesh->polygonCount();
    tiles = mesh->tileCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["tiles"] = tiles;
  state.counters["polygons"] = polys;
}
BENCHMARK(BM_NavBuildCity300)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The mode cities as the gameplay scene holds them (content/scenes/gameplay/city_envN.json),
/// built as a level load builds them: one thread per core. Arg: the environment, 1..4.
void BM_NavBuildModeCity(benchmark::State& state) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  engine::scene::SceneBuilder builder(e, e.service<engine::Assets>());
  auto roots = builder.build("scenes/gameplay/city_env" + std::to_string(state.range(0)) + ".json");
  for (engine::GameObject* r : roots) {
    r->setActive(true);
    e.goLive(*r);
  }
  const engine::NavSettings& s = e.service<engine::Navigation>().settings();
  const engine::NavGeometry g = engine::NavGeometry::fromScene(e, s);
  int tiles = 0;
  for (auto _ : state) {
    auto mesh = engine::NavMesh::build(g, s);
    tiles = mesh->tileCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["tiles"] = tiles;
}
BENCHMARK(BM_NavBuildModeCity)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NavLoadCache(benchmark::State& state) {
  TestCity& c = city();
  auto mesh = engine::NavMesh::build(c.geometry, c.settings);
  engine::NavMeshCache::write(c.cache, *mesh);
  for (auto _ : state) {
    auto r = engine::NavMeshCache::read(c.cache, mesh->stamp());
    if (!r.mesh) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(c.cache));
}
BENCHMARK(BM_NavLoadCache)->Unit(benchmark::kMillisecond);

/// What a scene load pays with a cache: gather the colliders, stamp them, read the file.
void BM_NavSceneMeshFromCache(benchmark::State& state) {
  TestCity& c = city();
  auto mesh = engine::NavMesh::build(c.geometry, c.settings);
  engine::NavMeshCache::write(c.cache, *mesh);
  for (auto _ : state) {
    engine::NavGeometry g = engine::NavGeometry::fromScene(*c.engine, c.settings);
    auto r = engine::NavMeshCache::read(c.cache, engine::NavMesh::stampFor(g, c.settings));
    if (!r.mesh) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_NavSceneMeshFromCache)->Unit(benchmark::kMillisecond);

/// One navigation phase with N agents, each walking to a new street point when it arrives.
void BM_NavAgents(benchmark::State& state) {
  TestCity& c = city();
  const int n = static_cast<int>(state.range(0));
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  citygen::build(e, c.block);
  auto& nav = e.service<engine::Navigation>();
  nav.setMesh(engine::NavMesh::build(c.geometry, c.settings));
  Rng rng{static_cast<uint64_t>(n)};
  std::vector<engine::NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = e.createObject("Agent " + std::to_string(i));
    go->transform().setPosition(c.streetPoint(rng));
    auto* a = go->addComponent<engine::NavMeshAgent>();
    a->stoppingDistance = 0.5f;
    if (a->setDestination(c.streetPoint(rng))) agents.push_back(a);
  }
  // Past the first plans and the crowd's growth: the steady state is what a frame costs.
  for (int i = 0; i < 30; ++i) nav.update(kFrame);
  for (auto _ : state) {
    nav.update(kFrame);
    state.PauseTiming();
    for (engine::NavMeshAgent* a : agents)
      if (a->hasPath() && a->remainingDistance() <= a->stoppingDistance) a->setDestination(c.streetPoint(rng));
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  state.counters["agents"] = static_cast<double>(agents.size());
  state.counters["per agent"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_NavAgents)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
