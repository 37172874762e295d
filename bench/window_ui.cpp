// The UI passes of a gameplay frame, on the test display (a private Xvfb with Mesa's software
// GL): the gameplay scene (about 3,500 components, transforms included: the city, the levels,
// the player, the HUD) and
//  - the renderer's screen pass that draws its HUD, as the scene is and with 10,000 more plain
//    objects elsewhere in it (a pass that walks the scene slows down with them; one that
//    visits only the UI does not). Rasterising is left out: each iteration waits for the GL
//    outside the timed part;
//  - the world-canvas pass a camera makes (the scene has no world-space canvas, so it is all
//    looking for them).
// Run it with GALLIUM_NOOP=1: Mesa then throws the drawing away, and what is left is the pass's
// own work and the GL calls' (with real drawing, the software rasteriser's threads make the
// figures swing by a fifth from run to run).
//
//   GALLIUM_NOOP=1 krv_bench_window_ui --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "host/window/Gl.h"
#include "host/window/UiRenderer.h"
#include "tests/host/window/TestDisplay.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Gameplay {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<host::window::gl::TextureCache> textures;
  std::unique_ptr<host::window::UiRenderer> ui;

  bool open(benchmark::State& state, int extraObjects = 0) {
    if (!krvtest::glContext(kWidth, kHeight)) {
      state.SkipWithError("no display to draw on (Xvfb is not installed)");
      return false;
    }
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    engine->loadScene("KRV_GamePlay");
    engine->loadPendingScene();
    engine::GameObject* crowd = engine->createObject("Crowd");
    for (int i = 0; i < extraObjects; ++i) engine->createObject("c", &crowd->transform())->addComponent<engine::Camera>()->setEnabled(false);
    for (int i = 0; i < 10; ++i) engine->step(1.0 / 60);
    textures = std::make_unique<host::window::gl::TextureCache>();
    ui = std::make_unique<host::window::UiRenderer>(*textures);
    size_t components = 0;
    std::vector<engine::GameObject*> stack = engine->roots();
    while (!stack.empty()) {
      engine::GameObject* go = stack.back();
      stack.pop_back();
      components += go->components().size();
      for (size_t i = 0; i < go->childCount(); ++i) stack.push_back(go->childObject(i));
    }
    state.counters["components"] = static_cast<double>(components);
    return true;
  }
  ~Gameplay() {
    ui.reset();
    textures.reset();
  }
};

/// The renderer's own account of its last pass, where the build has one (older ones do not).
template <class Renderer>
void passCounters(benchmark::State& state, const Renderer& ui) {
  if constexpr (requires { ui.lastPassStats(); }) {
    const auto& s = ui.lastPassStats();
    state.counters["objects"] = static_cast<double>(s.objects);
    state.counters["layouts"] = static_cast<double>(s.layouts);
    state.counters["rebuilds"] = static_cast<double>(s.rebuilds);
  }
}

}  // namespace

static void BM_HudScreenPass(benchmark::State& state) {
  Gameplay g;
  if (!g.open(state, static_cast<int>(state.range(0)))) return;
  for (int i = 0; i < 3; ++i) g.ui->drawScreen(*g.engine, {kWidth, kHeight});
  glFinish();
  for (auto _ : state) {
    g.ui->drawScreen(*g.engine, {kWidth, kHeight});
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  passCounters(state, *g.ui);
}
BENCHMARK(BM_HudScreenPass)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_WorldCanvasPass(benchmark::State& state) {
  Gameplay g;
  if (!g.open(state)) return;
  const engine::Camera* camera = g.engine->findObjectOfType<engine::Camera>();
  if (!camera) {
    state.SkipWithError("the gameplay scene has no camera");
    return;
  }
  const engine::Mat4 viewProjection = camera->projectionMatrix() * camera->viewMatrix();
  g.ui->drawScreen(*g.engine, {kWidth, kHeight});
  for (auto _ : state) g.ui->drawWorldCanvases(*g.engine, *camera, viewProjection);
}
BENCHMARK(BM_WorldCanvasPass)->Unit(benchmark::kMicrosecond);
