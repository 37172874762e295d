// Animation: one frame of the animation system for N Animators, each a two-layer controller
// whose states' clips drive a number field and a vector component, with the game changing a
// parameter now and then (budget: 1,000 controllers in 0.3 ms).
#include <benchmark/benchmark.h>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace {

class PoseProbe : public engine::Component {
  KRV_COMPONENT(PoseProbe)
 public:
  engine::Vec3 angles{0.f};  ///< degrees
  float weight = 0;
};

const char* kController = R"({
  "parameters": [{"name": "Mode", "type": "int"}, {"name": "Fire", "type": "trigger"}, {"name": "Aim", "type": "bool"}],
  "layers": [
    {"name": "Base", "default": "Idle",
     "states": [
       {"name": "Idle", "loop": true, "clip": {"curves": [
         {"type": "PoseProbe", "field": "weight", "keys": [[0, 0], [0.5, 1], [1, 0]]}]}},
       {"name": "Walk", "loop": true, "clip": {"curves": [
         {"type": "PoseProbe", "field": "weight", "keys": [[0, 0], [0.25, 1], [0.5, 0]]},
         {"type": "PoseProbe", "field": "angles", "axis": "y", "keys": [[0, -5], [0.5, 5]]}]}},
       {"name": "Run", "loop": true, "clip": {"curves": [
         {"type": "PoseProbe", "field": "angles", "axis": "y", "keys": [[0, -10], [0.3, 10]]}]}}],
     "transitions": [
       {"from": "Idle", "to": "Walk", "conditions": [{"param": "Mode", "op": "equals", "value": 1}]},
       {"from": "Idle", "to": "Run", "conditions": [{"param": "Mode", "op": "greater", "value": 1}]},
       {"from": "Walk", "to": "Idle", "conditions": [{"param": "Mode", "op": "less", "value": 1}]},
       {"from": "Run", "to": "Idle", "conditions": [{"param": "Mode", "op": "less", "value": 2}]}]},
    {"name": "Weapon", "default": "Hold",
     "states": [
       {"name": "Hold", "loop": true},
       {"name": "Recoil", "length": 0.2, "clip": {"curves": [
         {"type": "PoseProbe", "field": "angles", "axis": "x", "keys": [[0, 0], [0.05, -4], [0.2, 0]]}]}}],
     "transitions": [
       {"from": "*", "to": "Recoil", "conditions": [{"param": "Fire"}]},
       {"from": "Recoil", "to": "Hold", "exitTime": 1}]}]})";

engine::EngineConfig quiet() {
  engine::EngineConfig c;
  c.echoLog = false;
  return c;
}

}  // namespace

KRV_REGISTER(PoseProbe, engine::Component)
void PoseProbe::reflect(engine::TypeBuilder<PoseProbe>& t) {
  t.field("angles", &PoseProbe::angles).field("weight", &PoseProbe::weight);
}

static void BM_AnimatorsFrame(benchmark::State& state) {
  engine::Engine e(quiet());
  auto controller = std::make_shared<engine::AnimatorController>(
      engine::AnimatorController::parse(engine::Json::parse(kController), "bench", nullptr));
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::Animator*> animators;
  for (int i = 0; i < n; ++i) {
    auto* go = e.createObject("npc" + std::to_string(i));
    go->addComponent<PoseProbe>();
    auto* a = go->addComponent<engine::Animator>();
    a->setController(controller);
    animators.push_back(a);
  }
  e.step(1.0 / 60);  // binds the clips; the clock now holds a frame's duration
  auto& system = e.service<engine::AnimationSystem>();
  uint64_t frame = 0;
  for (auto _ : state) {
    // The game's side: every NPC changes its gait twice a second and fires now and then.
    ++frame;
    for (int i = 0; i < n; ++i) {
      if ((frame + static_cast<uint64_t>(i)) % 30 == 0) animators[static_cast<size_t>(i)]->setInteger("Mode", static_cast<int>((frame / 30 + i) % 3));
      if ((frame + static_cast<uint64_t>(i)) % 45 == 0) animators[static_cast<size_t>(i)]->setTrigger("Fire");
    }
    system.run(e, engine::Phase::Systems);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimatorsFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The whole engine frame with the same Animators, for the share animation takes of it.
static void BM_FrameStepWithAnimators(benchmark::State& state) {
  engine::Engine e(quiet());
  auto controller = std::make_shared<engine::AnimatorController>(
      engine::AnimatorController::parse(engine::Json::parse(kController), "bench", nullptr));
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* go = e.createObject("npc" + std::to_string(i));
    go->addComponent<PoseProbe>();
    go->addComponent<engine::Animator>()->setController(controller);
  }
  e.step(1.0 / 60);
  for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_FrameStepWithAnimators)->Arg(1000)->Unit(benchmark::kMicrosecond);
