// The player's side of the shooter kit per frame, and one hitscan shot in the 2,000-collider
// test city.
//
//   krv_bench_kit --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_PlayerFrame is a whole engine frame holding only the on-foot player (walking in a
// circle, turning, firing an automatic gun at a wall, with reloads); BM_PlayerFrameKitOff is
// the same frame with the player's kit components switched off: the difference is the kit's
// own cost per frame (walker, weapon set and weapon, player, mouse look, iron sights, gun
// sway, camera animation, view camera). BM_InputControlFrame against BM_InputControlFrameOff
// does the same for the game's input record.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/player/InputControl.h"
#include "tests/support/PlayerRig.h"
#include "bench/BenchCity.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

std::unique_ptr<engine::Engine> quietEngine() {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  return std::make_unique<engine::Engine>(std::move(cfg));
}

struct OnFoot {
  std::unique_ptr<engine::Engine> engine = quietEngine();
  krv::test::PlayerRig rig;
  std::vector<engine::Component*> kit;

  OnFoot() {
    krv::test::solidBox(*engine, "Wall", {0.f, 2.f, 40.f}, {400.f, 4.f, 1.f});
    rig = krv::test::buildPlayerRig(*engine);
    rig.gun->fireMode = kit::FireMode::Auto;
    rig.gun->fireRate = 12.f;
    rig.gun->magazineSize = rig.gun->ammo = 30;
    rig.gun->reserveAmmo = 1 << 30;
    rig.input->moveY = 1.f;
    rig.input->moveX = 0.4f;
    rig.input->lookX = 1.5f;  // a slow circle: stays near the wall it shoots at
    rig.input->fireHold = true;
    for (int i = 0; i < 120; ++i) engine->step(kStep);
    for (engine::Component* c : engine->componentsInOrder())
      if (std::string_view(c->type().name) != "Transform" && std::string_view(c->type().name).find("Collider") == std::string_view::npos &&
          c->type().name != "Camera" && c->type().name != "CharacterMover" && c->type().name != "InputRecord")
        kit.push_back(c);
  }
};

void runFrames(benchmark::State& state, bool kitOn) {
  OnFoot f;
  for (engine::Component* c : f.kit) c->setEnabled(kitOn);
  for (auto _ : state) f.engine->step(kStep);
  state.counters["shots"] = f.rig.gun->shotsFired;
}

void BM_PlayerFrame(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_PlayerFrame);
void BM_PlayerFrameKitOff(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_PlayerFrameKitOff);

// One shot in the city: the weapon's whole shot (view ray with spread, the physics ray within
// range, the hit's damage or impact mark), from eye height at street level in many directions.
// Time stands still between calls, so each Fire() lets out the most shots one frame may hold
// (64), each in its own direction within a wide cone; "time/shot" is the figure.
void BM_HitscanShotInCity(benchmark::State& state) {
  auto engine = quietEngine();
  bench::buildBenchCity(*engine);
  krv::test::PlayerRig rig = krv::test::buildPlayerRig(*engine, {6.f, 0.f, 6.f});
  rig.gun->fireMode = kit::FireMode::Semi;
  rig.gun->fireRate = 1e9f;  // never held back by the rate: every call is a shot
  rig.gun->range = 80.f;
  rig.gun->readyTime = 0.f;
  rig.gun->hipSpread = 30.f;  // the shots of one call spread over the street, not down one line
  rig.gun->magazineSize = 1 << 30;
  for (int i = 0; i < 5; ++i) engine->step(kStep);
  engine::Transform& view = rig.camera->transform().parent()->gameObject().transform();
  std::vector<engine::Quat> aims;
  for (int i = 0; i < 256; ++i) aims.push_back(engine::math::euler((i % 7) * 2.f - 6.f, i * 360.f / 256.f, 0.f));
  size_t i = 0;
  const int before = rig.gun->shotsFired;
  for (auto _ : state) {
    view.setRotation(aims[i]);
    rig.gun->ammo = 1000;
    rig.gun->Fire();
    i = (i + 1) % aims.size();
  }
  const double shots = rig.gun->shotsFired - before;
  state.counters["shots/call"] = shots / static_cast<double>(state.iterations());
  state.counters["time/shot"] = benchmark::Counter(shots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HitscanShotInCity);

// The game's input record on its own: a frame with InputControl mapping the controls (and its
// auto-fire ray) against the same frame with it off.
void inputFrames(benchmark::State& state, bool on) {
  auto engine = quietEngine();
  krv::test::PlayerRig rig = krv::test::buildPlayerRig<game::InputControl>(*engine);
  engine::Input& in = engine->service<engine::Input>();
  in.setScriptAxis("Joystick Move Y", 0.7f);
  in.setScriptAxis("Joystick Look X", 0.5f);
  for (engine::Component* c : engine->componentsInOrder())
    if (c != rig.input && c->type().name != "Transform" && c->type().name != "Camera") c->setEnabled(false);
  rig.input->setEnabled(on);
  for (int i = 0; i < 10; ++i) engine->step(kStep);
  for (auto _ : state) engine->step(kStep);
}
void BM_InputControlFrame(benchmark::State& state) { inputFrames(state, true); }
BENCHMARK(BM_InputControlFrame);
void BM_InputControlFrameOff(benchmark::State& state) { inputFrames(state, false); }
BENCHMARK(BM_InputControlFrameOff);

}  // namespace
