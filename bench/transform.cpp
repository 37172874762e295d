// World poses of a 60-deep chain of bones: what a skinning pass, a held gun or a camera on a
// head reads. Three cases, because where a pose is cached decides which one is cheap:
//  - the deepest bone read again and again once the chain is posed (a gun in a hand read by the
//    weapon, the renderer and the physics in one frame);
//  - every bone posed, then every bone read (one frame of skinning);
//  - every bone posed, then only the deepest read (the first look after a pose pays for the chain).
//
//   krv_bench_transform --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"

namespace {

constexpr int kDepth = 60;

engine::EngineConfig quiet() {
  engine::EngineConfig c;
  c.echoLog = false;
  return c;
}

struct Chain {
  engine::Engine engine{quiet()};
  std::vector<engine::Transform*> bones;

  Chain() {
    engine::Transform* parent = nullptr;
    for (int i = 0; i < kDepth; ++i) {
      engine::Transform* t = &engine.createObject("bone" + std::to_string(i), parent)->transform();
      t->setLocalPosition({0.f, 0.1f, 0.02f});
      bones.push_back(t);
      parent = t;
    }
  }
  /// A pose: every bone bent a little, differently for each `frame`.
  void pose(int frame) {
    for (int i = 0; i < kDepth; ++i)
      bones[static_cast<size_t>(i)]->setLocalRotation(
          engine::math::euler({2.f + 0.01f * static_cast<float>(frame % 100), 3.f + static_cast<float>(i % 7), 1.f}));
  }
};

}  // namespace

static void BM_DeepestBoneAfterPose(benchmark::State& state) {
  Chain c;
  c.pose(1);
  engine::Transform* deepest = c.bones.back();
  for (auto _ : state) {
    benchmark::DoNotOptimize(deepest->position());
    benchmark::ClobberMemory();  // read it afresh each time, as code elsewhere in a frame would
  }
}
BENCHMARK(BM_DeepestBoneAfterPose);

static void BM_PoseAndReadEveryBone(benchmark::State& state) {
  Chain c;
  int frame = 0;
  for (auto _ : state) {
    c.pose(++frame);
    for (engine::Transform* t : c.bones) benchmark::DoNotOptimize(t->position());
  }
  state.counters["ns_per_bone"] =
      benchmark::Counter(kDepth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoseAndReadEveryBone)->Unit(benchmark::kMicrosecond);

static void BM_PoseAndReadDeepestBone(benchmark::State& state) {
  Chain c;
  engine::Transform* deepest = c.bones.back();
  int frame = 0;
  for (auto _ : state) {
    c.pose(++frame);
    benchmark::DoNotOptimize(deepest->position());
  }
}
BENCHMARK(BM_PoseAndReadDeepestBone)->Unit(benchmark::kMicrosecond);

// Posing alone, for the share of the two cases above that is the setters' own.
static void BM_PoseOnly(benchmark::State& state) {
  Chain c;
  int frame = 0;
  for (auto _ : state) c.pose(++frame);
}
BENCHMARK(BM_PoseOnly)->Unit(benchmark::kMicrosecond);
