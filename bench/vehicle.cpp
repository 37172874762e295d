// The vehicle per frame in the 2,000-collider test city.
//
//   krv_bench_vehicle --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_VehicleFrame is a whole engine frame of a car driven round and round a street corner of the
// city at 15 m/s with the player seated in it, steering in and out (so it meets buildings and
// walls and scrapes along them, and is taken back to its start when it strays 60 m);
// BM_VehicleFrameOff is the same frame with the car and its chase camera switched off: the
// difference is their own cost per frame (the sweeps, the steps of at most 1/120 s, the camera's
// clear-line cast).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "kit/vehicle/ChaseCamera.h"
#include "kit/vehicle/Vehicle.h"
#include "tests/support/PlayerRig.h"
#include "bench/BenchCity.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Driving {
  std::unique_ptr<engine::Engine> engine;
  krv::test::PlayerRig rig;
  kit::Vehicle* car = nullptr;
  kit::ChaseCamera* chase = nullptr;
  int frame = 0;
  engine::Vec3 start{0.f};
  engine::Quat heading = engine::math::identity();

  Driving() {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    const citygen::CityBlock city = bench::buildBenchCity(*engine);
    const citygen::Street& s = city.streets.front();
    const bool alongZ = s.maxZ - s.minZ > s.maxX - s.minX;
    start = engine::Vec3((s.minX + s.maxX) / 2, 0.f, alongZ ? s.minZ + 20.f : (s.minZ + s.maxZ) / 2);
    heading = engine::math::euler(0.f, alongZ ? 0.f : 90.f, 0.f);
    rig = krv::test::buildPlayerRig(*engine, start + engine::Vec3(0.f, 0.f, -3.f));
    engine::GameObject* go = engine->createDetached("Car");
    go->transform().setPositionAndRotation(start, heading);
    car = go->addComponent<kit::Vehicle>();
    car->catalogueIndex = 2;
    car->driver = rig.body;
    auto* body = engine->createDetached("Body", &go->transform())->addComponent<engine::BoxCollider>();
    body->center = {0.f, 0.8f, 0.f};
    body->size = {1.9f, 0.7f, 4.4f};
    engine->goLive(*go);
    engine::GameObject* cam = engine->createDetached("ChaseCam");
    chase = cam->addComponent<kit::ChaseCamera>();
    chase->vehicle = car;
    chase->playerObj = rig.body;
    engine->goLive(*cam);
    rig.input->moveY = 1.f;
    for (int i = 0; i < 60; ++i) step();
    car->topSpeed = 15.f;
  }
  void step() {
    rig.input->moveX = 0.5f + 0.5f * std::sin(static_cast<float>(frame++) * 0.02f);
    if (engine::math::distance(car->transform().position(), start) > 60.f) car->transform().setPositionAndRotation(start, heading);
    engine->step(kStep);
  }
};

void runFrames(benchmark::State& state, bool on) {
  Driving d;
  d.car->setEnabled(on);
  d.chase->setEnabled(on);
  for (auto _ : state) d.step();
}

void BM_VehicleFrame(benchmark::State& state) { runFrames(state, true); }
void BM_VehicleFrameOff(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_VehicleFrame);
BENCHMARK(BM_VehicleFrameOff);

}  // namespace
