// The player's input record and camera per frame in the 2,000-collider test city.
//
//   krv_bench_camera --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The on-foot player stands in a street while the look stick turns the view over the city.
// BM_InputAndCamera times, inside whole engine frames, only InputControl's update (the
// mapping and its auto-fire ray through the view centre) and CameraControl's (placing the
// view; in third person also its line-of-sight sphere cast): both run as subclasses that
// clock their own update. Argument 0 is first person, 1 third person. BM_ViewFrame and
// BM_ViewFrameOff are the same whole frames with the two on and off, a cross-check (their
// difference is noisier, the frame being mostly the city's 2,000 colliders). BM_AutoFireRay
// and BM_LineOfSight time the two queries alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/player/CameraControl.h"
#include "game/player/InputControl.h"
#include "tests/support/PlayerRig.h"
#include "bench/BenchCity.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
double gClocked = 0.0;  // seconds spent in the clocked updates
double gCameraPart = 0.0;  // of which in the camera's

class ClockedInput : public game::InputControl {
  KRV_COMPONENT(ClockedInput)
 protected:
  void update() override {
    const auto t0 = std::chrono::steady_clock::now();
    InputControl::update();
    gClocked += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

class ClockedCamera : public game::CameraControl {
  KRV_COMPONENT(ClockedCamera)
 protected:
  void update() override {
    const auto t0 = std::chrono::steady_clock::now();
    CameraControl::update();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gClocked += t;
    gCameraPart += t;
  }
};

}  // namespace

KRV_REGISTER(ClockedInput, game::InputControl)
void ClockedInput::reflect(engine::TypeBuilder<ClockedInput>&) {}
KRV_REGISTER(ClockedCamera, game::CameraControl)
void ClockedCamera::reflect(engine::TypeBuilder<ClockedCamera>&) {}

namespace {

/// The player standing in a street of the test city, the view turning; `third` in third person.
/// Everything but the input record, the camera, the mouse look (which keeps the view and so the
/// rays turning) and the colliders is switched off once it has started.
struct Street {
  std::unique_ptr<engine::Engine> engine;
  krv::test::PlayerRig rig;
  game::CameraControl* view = nullptr;

  template <class Input, class Camera>
  static Street make(bool third) {
    Street s;
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    s.engine = std::make_unique<engine::Engine>(std::move(cfg));
    const citygen::CityBlock city = bench::buildBenchCity(*s.engine);
    const citygen::Street& street = city.streets.front();
    const engine::Vec3 feet{(street.minX + street.maxX) * 0.5f, 0.f, (street.minZ + street.maxZ) * 0.5f};
    s.rig = krv::test::buildPlayerRig<Input, Camera>(*s.engine, feet);
    s.view = static_cast<game::CameraControl*>(s.rig.view);
    s.view->offset = {-0.6f, 1.55f};
    s.view->clipMask = 1u << citygen::kLayer;
    engine::Input& in = s.engine->service<engine::Input>();
    s.frames(60);
    if (third) {
      in.setScriptButton("Toggle Camera", true);
      s.frames(1);
      in.setScriptButton("Toggle Camera", false);
    }
    in.setScriptAxis("Joystick Look X", 0.8f);
    in.setScriptAxis("Joystick Look Y", 0.3f);
    s.frames(120);
    for (engine::Component* c : s.engine->componentsInOrder()) {
      const std::string_view name = c->type().name;
      if (c != s.rig.input && c != s.rig.view && name != "Transform" && name != "Camera" && name != "MouseLook" &&
          name.find("Collider") == std::string_view::npos)
        c->setEnabled(false);
    }
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step(kStep);
  }
};

void BM_InputAndCamera(benchmark::State& state) {
  Street s = Street::make<ClockedInput, ClockedCamera>(state.range(0) == 1);
  gCameraPart = 0.0;
  for (auto _ : state) {
    gClocked = 0.0;
    s.engine->step(kStep);
    state.SetIterationTime(gClocked);
  }
  state.counters["camera"] = benchmark::Counter(gCameraPart, benchmark::Counter::kAvgIterations);
  state.counters["third"] = s.view->thirdPersonActive ? 1 : 0;
}
BENCHMARK(BM_InputAndCamera)->Arg(0)->Arg(1)->UseManualTime();

void viewFrames(benchmark::State& state, bool on) {
  Street s = Street::make<game::InputControl, game::CameraControl>(state.range(0) == 1);
  s.rig.input->setEnabled(on);
  s.rig.view->setEnabled(on);
  for (auto _ : state) s.engine->step(kStep);
}
void BM_ViewFrame(benchmark::State& state) { viewFrames(state, true); }
BENCHMARK(BM_ViewFrame)->Arg(0)->Arg(1);
void BM_ViewFrameOff(benchmark::State& state) { viewFrames(state, false); }
BENCHMARK(BM_ViewFrameOff)->Arg(0)->Arg(1);

// The queries alone over 256 view directions: the auto-fire ray through the view centre
// (unlimited length) and the line-of-sight sphere cast (6.5 m back from the pivot).
std::vector<engine::Quat> turns() {
  std::vector<engine::Quat> t;
  for (int i = 0; i < 256; ++i) t.push_back(engine::math::euler((i % 9) * 8.f - 30.f, i * 360.f / 256.f, 0.f));
  return t;
}

void BM_AutoFireRay(benchmark::State& state) {
  Street s = Street::make<game::InputControl, game::CameraControl>(false);
  const std::vector<engine::Quat> aims = turns();
  engine::Transform& cam = s.rig.camera->transform();
  auto* input = static_cast<game::InputControl*>(s.rig.input);
  size_t i = 0;
  for (auto _ : state) {
    cam.setRotation(aims[i]);
    input->Ray_cross();
    i = (i + 1) % aims.size();
  }
}
BENCHMARK(BM_AutoFireRay);

void BM_LineOfSight(benchmark::State& state) {
  Street s = Street::make<game::InputControl, game::CameraControl>(true);
  const std::vector<engine::Quat> aims = turns();
  const engine::Vec3 pivot = s.rig.body->transform().position() + engine::Vec3(0.f, 1.55f * 1.25f, 0.f);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.view->AdjustLineOfSight(pivot, aims[i] * engine::Vec3(0.6f / 6.5f, 0.f, -1.f)));
    i = (i + 1) % aims.size();
  }
}
BENCHMARK(BM_LineOfSight);

}  // namespace
