// A finger dragged over the gameplay HUD (the whole KRV_GamePlay scene loaded): the UI hit
// test at each move, and a press held on the PAUSE button while the finger slides over it.
// Run: krv_bench_pointer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/PointerRouter.h"

namespace {

engine::Engine& gameplay() {
  static engine::Engine* e = [] {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    auto* eng = new engine::Engine(std::move(cfg));
    eng->store().setInt("ConsentAd", 1);
    eng->loadScene("KRV_GamePlay");
    eng->loadPendingScene();
    for (int i = 0; i < 3; ++i) eng->step(1.0 / 60.0);
    return eng;
  }();
  return *e;
}

constexpr engine::Vec2 kScreen{1560, 720};

void BM_HitTestAcrossTheGameplayHud(benchmark::State& state) {
  engine::Engine& e = gameplay();
  int i = 0, hits = 0;
  for (auto _ : state) {
    const float t = static_cast<float>(i++ % 100) / 100.f;
    engine::ui::UiHit hit = engine::ui::hitTest(e, {t, 1.f - 0.5f * t}, kScreen);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(std::max(i, 1));
}
BENCHMARK(BM_HitTestAcrossTheGameplayHud);

void BM_DragAPressedButton(benchmark::State& state) {
  engine::Engine& e = gameplay();
  auto& router = e.service<engine::ui::PointerRouter>();
  auto& input = e.service<engine::Input>();
  // PAUSE sits in the top-right corner (1200, 112 from the top-left at 1280x720).
  const engine::Vec2 pause{1 - 80.f / 1280.f * 1280.f / kScreen.x, 1 - 112.f / 720.f};
  router.fingerDown(5, pause, kScreen);
  int i = 0;
  for (auto _ : state) {
    const float dx = static_cast<float>(i % 20) * 0.0005f;
    router.fingerMove(5, {pause.x - dx, pause.y}, kScreen);
    if (++i % 8 == 0) input.run(e, engine::Phase::Input);  // a frame takes the moves
  }
  state.counters["pressed"] = router.pressedBy(5) ? 1 : 0;
  router.fingerCancel(5);
}
BENCHMARK(BM_DragAPressedButton);

}  // namespace
