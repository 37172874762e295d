// Engine overhead: the frame step, routine resumes and scheduled calls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/Engine.h"

namespace {

class Ticker : public engine::Component {
  KRV_COMPONENT(Ticker)
 public:
  int ticks = 0;
  void Ping() { ++ticks; }
  engine::Routine Loop() {
    for (;;) {
      co_await engine::wait::nextFrame();
      ++ticks;
    }
  }

 protected:
  void update() override { ++ticks; }
};

engine::EngineConfig quiet() {
  engine::EngineConfig c;
  c.echoLog = false;
  return c;
}

// A piece that only sets itself up, as a mesh or a collider does.
class Still : public engine::Component {
  KRV_COMPONENT(Still)

 protected:
  void awake() override {}
};

}  // namespace

KRV_REGISTER(Still, engine::Component)
void Still::reflect(engine::TypeBuilder<Still>&) {}
KRV_REGISTER(Ticker, engine::Component)
void Ticker::reflect(engine::TypeBuilder<Ticker>& t) { t.field("ticks", &Ticker::ticks).op("Ping", &Ticker::Ping); }

// One frame with N updating components: the engine's own cost per component.
static void BM_FrameStep(benchmark::State& state) {
  engine::Engine e(quiet());
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) e.createObject("t" + std::to_string(i))->addComponent<Ticker>();
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A scene like the gameplay one: four cities of N/4 pieces each (an object with a ticking
// component, in groups of 100), three of them switched off, as the level set-up leaves them.
static void buildFourCities(engine::Engine& e, int n) {
  for (int city = 0; city < 4; ++city) {
    engine::GameObject* c = e.createObject("City" + std::to_string(city));
    engine::GameObject* group = nullptr;
    for (int i = 0; i < n / 4; ++i) {
      if (i % 100 == 0) group = e.createObject("Group", &c->transform());
      e.createObject("Piece", &group->transform())->addComponent<Ticker>();
    }
    if (city > 0) c->setActive(false);
  }
}

// One frame of the four cities: what a frame costs for the pieces that do not run.
static void BM_FrameStepThreeOfFourOff(benchmark::State& state) {
  engine::Engine e(quiet());
  buildFourCities(e, static_cast<int>(state.range(0)));
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_FrameStepThreeOfFourOff)->Arg(16000)->Unit(benchmark::kMicrosecond);

// One frame of the four cities after something was made (a shot, an effect, a spawned NPC):
// the frame's walk is built again first.
static void BM_FrameStepAfterSpawnThreeOfFourOff(benchmark::State& state) {
  engine::Engine e(quiet());
  buildFourCities(e, static_cast<int>(state.range(0)));
  e.step(1.0 / 60);
  for (auto _ : state) {
    e.destroy(e.createObject("Shot"));
    e.step(1.0 / 60);
  }
}
BENCHMARK(BM_FrameStepAfterSpawnThreeOfFourOff)->Arg(16000)->Unit(benchmark::kMicrosecond);

// One frame of a switched-on city of N pieces with a mesh and a collider each and no start or
// updates: what the frame's phases cost for pieces that have nothing to run.
static void BM_FrameStepStillPieces(benchmark::State& state) {
  engine::Engine e(quiet());
  const int n = static_cast<int>(state.range(0));
  engine::GameObject* group = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) group = e.createObject("Group");
    auto* piece = e.createObject("Piece", &group->transform());
    piece->addComponent<Still>();
    piece->addComponent<Still>();
  }
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_FrameStepStillPieces)->Arg(4000)->Unit(benchmark::kMicrosecond);

// N routines each resumed once per frame.
static void BM_RoutineResume(benchmark::State& state) {
  engine::Engine e(quiet());
  const int n = static_cast<int>(state.range(0));
  auto* go = e.createObject("host");
  auto* t = go->addComponent<Ticker>();
  t->setEnabled(false);  // only the routines count
  go->setActive(true);
  auto* runner = e.createObject("runner")->addComponent<Ticker>();
  for (int i = 0; i < n; ++i) runner->startRoutine(runner->Loop());
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

// N calls scheduled by name and run in the same frame.
static void BM_ScheduledCall(benchmark::State& state) {
  engine::Engine e(quiet());
  const int n = static_cast<int>(state.range(0));
  auto* t = e.createObject("t")->addComponent<Ticker>();
  e.step(1.0 / 60);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) t->invoke("Ping", 0);
    e.step(1.0 / 60);
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScheduledCall)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Switching off one object of 30 components while 4,000 routines of other components wait:
// the routine bookkeeping an NPC's deactivation pays. Only the switch off is timed; the
// object is switched back on between iterations.
static void BM_DeactivateObject(benchmark::State& state) {
  engine::Engine e(quiet());
  const int routines = static_cast<int>(state.range(0));
  constexpr int kRunners = 100;
  for (int i = 0; i < kRunners; ++i) {
    auto* runner = e.createObject("runner" + std::to_string(i))->addComponent<Ticker>();
    for (int j = 0; j < routines / kRunners; ++j) runner->startRoutine(runner->Loop());
  }
  auto* npc = e.createObject("npc");
  for (int i = 0; i < 30; ++i) npc->addComponent<Ticker>();
  e.step(1.0 / 60);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    npc->setActive(false);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    npc->setActive(true);
  }
}
BENCHMARK(BM_DeactivateObject)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);
