// Physics queries on the 2,000-collider test city, side by side with the same raw Bullet
// calls on the same Bullet world, so the overhead of our layer, trigger and hit handling
// shows as a ratio in one run.
//
//   krv_bench_physics --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "tools/citygen/CityGen.h"

namespace {

// The figure asked of the city generator, for both sides of every comparison, since all benchmarks
// here share one city.
constexpr int kColliders = 2000;
constexpr float kRayLength = 50.f;  // metres: about an NPC's sight range
// Each ray benchmark starts at ray 0 and wraps after ray 1023, so our call and the Bullet call
// walk the same rays in the same order.
constexpr size_t kRays = 1024;

// Owns the engine and the prepared rays. `world` is borrowed from the engine, so it is valid only
// while `engine` lives. Entry i of `origins` belongs with entry i of `directions`.
struct TestCity {
  std::unique_ptr<engine::Engine> engine;
  engine::PhysicsWorld* world = nullptr;
  std::vector<engine::Vec3> origins, directions;

  TestCity() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    citygen::CityParams p;
    p.size = 300.f;
    p.colliderCount = kColliders;
    citygen::build(*engine, citygen::generate(7, p));
    engine->step(1.0 / 60.0);  // takes every pose and builds the tree once
    world = &engine->service<engine::PhysicsWorld>();
    // Eye-high rays from all over the city in every direction, some tilted down.
    uint64_t s = 12345;
    // A linear congruential generator that relies on unsigned 64-bit wrap-around. The shift keeps
    // the top 24 bits, which a float holds exactly, and dividing by 2^24 gives a value from 0 up
    // to but not including 1. The fixed seed makes the rays the same in every run.
    auto next = [&s] {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<float>(s >> 40) / 16777216.f;
    };
    for (size_t i = 0; i < kRays; ++i) {
      // Braces evaluate left to right, so x takes the first draw and z the second. Each lies from
      // -140 to 140: a draw of 0.25 gives (0.25 - 0.5) * 280 = -70.
      origins.push_back({(next() - 0.5f) * 280.f, 1.6f, (next() - 0.5f) * 280.f});
      // Pitch runs from -0.35 to 0.15 radians, so about 70% of the rays point downwards. At -0.35
      // a ray from 1.6 m falls to height 0 after about 4.7 m.
      float yaw = next() * 6.2831853f, pitch = (next() - 0.7f) * 0.5f;
      // The vector has unit length, so the ray length passed with it is in metres. Yaw 0 points
      // along +z.
      directions.push_back({std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)});
    }
  }
  btVector3 from(size_t i) const { return {origins[i].x, origins[i].y, origins[i].z}; }
  // Bullet takes two end points where our calls take origin, direction and length; this makes the
  // same segment.
  btVector3 to(size_t i) const {
    engine::Vec3 e = origins[i] + directions[i] * kRayLength;
    return {e.x, e.y, e.z};
  }
};

// Built on the first call, before that benchmark's timed loop begins, and then shared by the rest.
// A benchmark that adds something to the city has to take it out again.
TestCity& city() {
  static TestCity c;
  return c;
}

void BM_RayCastNearest_Ours(benchmark::State& state) {
  TestCity& c = city();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto h = c.world->rayCast(c.origins[i], c.directions[i], kRayLength);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
    i = (i + 1) % kRays;
  }
  // The share of rays that hit. Compare it with the Bullet twin's: the two times are only
  // comparable if both find about the same hits.
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastNearest_Ours);

void BM_RayCastNearest_RawBullet(benchmark::State& state) {
  TestCity& c = city();
  btCollisionWorld& w = c.world->bulletWorld();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    btVector3 a = c.from(i), b = c.to(i);
    // The callback remembers the closest fraction so far, starting at 1, so each ray needs a new
    // one. Its construction and the end-point conversion count in the Bullet time.
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    w.rayTest(a, b, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    i = (i + 1) % kRays;
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastNearest_RawBullet);

void BM_RayCastAll_Ours(benchmark::State& state) {
  TestCity& c = city();
  std::vector<engine::RaycastHit> hits;
  // One buffer serves every call, with room reserved before timing, so its growth should not show
  // in the result.
  hits.reserve(64);
  size_t i = 0, total = 0;
  for (auto _ : state) {
    total += c.world->rayCastAll(hits, c.origins[i], c.directions[i], kRayLength);
    benchmark::DoNotOptimize(hits.data());
    i = (i + 1) % kRays;
  }
  state.counters["hits/ray"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastAll_Ours);

void BM_RayCastAll_RawBullet(benchmark::State& state) {
  TestCity& c = city();
  btCollisionWorld& w = c.world->bulletWorld();
  size_t i = 0, total = 0;
  for (auto _ : state) {
    btVector3 a = c.from(i), b = c.to(i);
    // Its result arrays start empty for each ray and allocate as hits arrive, unlike the reused
    // vector in the benchmark above. That cost is part of this figure.
    btCollisionWorld::AllHitsRayResultCallback cb(a, b);
    w.rayTest(a, b, cb);
    total += static_cast<size_t>(cb.m_collisionObjects.size());
    benchmark::DoNotOptimize(cb.m_hitFractions.size());
    i = (i + 1) % kRays;
  }
  state.counters["hits/ray"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastAll_RawBullet);

void BM_SphereCast_Ours(benchmark::State& state) {
  TestCity& c = city();
  size_t i = 0;
  for (auto _ : state) {
    auto h = c.world->sphereCast(c.origins[i], 0.3f, c.directions[i], kRayLength);
    benchmark::DoNotOptimize(h);
    i = (i + 1) % kRays;
  }
}
BENCHMARK(BM_SphereCast_Ours);

void BM_SphereCast_RawBullet(benchmark::State& state) {
  TestCity& c = city();
  btCollisionWorld& w = c.world->bulletWorld();
  // The sweep takes a pointer to the shape, so one sphere, with the same 0.3 radius as our cast,
  // serves all iterations.
  btSphereShape sphere(0.3f);
  size_t i = 0;
  for (auto _ : state) {
    btVector3 a = c.from(i), b = c.to(i);
    btCollisionWorld::ClosestConvexResultCallback cb(a, b);
    // A sphere looks the same however it is turned, so both ends use the identity rotation and
    // only the position changes. The last argument allows no penetration.
    w.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), b),
                      cb, 0.f);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    i = (i + 1) % kRays;
  }
}
BENCHMARK(BM_SphereCast_RawBullet);

/// One frame's pose check of the whole city when nothing moved.
void BM_SyncStaticCity(benchmark::State& state) {
  TestCity& c = city();
  for (auto _ : state) c.world->syncTransforms();
}
BENCHMARK(BM_SyncStaticCity);

/// A walker running down a street at 6 m/s at 60 fps.
void BM_CharacterMoverMove(benchmark::State& state) {
  TestCity& c = city();
  engine::GameObject* go = c.engine->createObject("Walker");
  go->transform().setPosition({0, 0.1f, -140});
  auto* m = go->addComponent<engine::CharacterMover>();
  m->center = {0, 1, 0};
  float dir = 1.f;
  for (auto _ : state) {
    // 0.1 m per call at 60 calls a second is the 6 m/s; the small downward part presses the walker
    // to the ground. The engine is not stepped here, so only the move is timed.
    m->move({0, -0.1f, dir * 0.1f});
    float z = go->transform().position().z;
    // The direction changes only beyond an end and is kept in between, so the walker goes to and
    // fro between z = -140 and z = 140.
    if (z > 140.f) dir = -1.f;
    if (z < -140.f) dir = 1.f;
  }
  // The city outlives this benchmark, so the walker is destroyed and a frame run, both untimed,
  // before anything else uses it.
  c.engine->destroy(go);
  c.engine->step(1.0 / 60.0);
}
BENCHMARK(BM_CharacterMoverMove);

}  // namespace
