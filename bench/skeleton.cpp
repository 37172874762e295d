// Skeletal clips: one frame of the animation system for 30 characters, each a skeleton of 30
// bones under its Animator playing a looping 1 s clip with 9 keys per curve. Two forms of the
// same motion:
//  - quaternion: one whole-rotation curve per bone and the hips' position as a whole vector;
//  - Euler axes: three curves per bone on localEulerAngles and one on the hips' height (the only
//    form older builds read, so it is the one to compare across them).
// A build that cannot read a form says so and skips it.
//
//   krv_bench_skeleton --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace {

constexpr int kBones = 30;
constexpr int kCharacters = 30;
constexpr int kKeys = 9;

engine::EngineConfig quiet() {
  engine::EngineConfig c;
  c.echoLog = false;
  return c;
}

/// Parent of each bone (-1: under the character): hips, spine, neck and head, two arms, two legs.
std::vector<int> skeleton() {
  std::vector<int> parent(kBones);
  parent[0] = -1;                                            // hips
  for (int i = 1; i <= 5; ++i) parent[static_cast<size_t>(i)] = i - 1;  // spine 1..4, neck 5
  parent[6] = 5;                                             // head
  for (int side = 0; side < 2; ++side) {
    const int first = 7 + side * 6;                          // shoulder, arm, forearm, hand, two fingers
    parent[static_cast<size_t>(first)] = 4;
    for (int i = 1; i < 6; ++i) parent[static_cast<size_t>(first + i)] = first + i - 1;
  }
  for (int side = 0; side < 2; ++side) {
    const int first = 19 + side * 5;                         // thigh, shin, foot, toes, tip
    parent[static_cast<size_t>(first)] = 0;
    for (int i = 1; i < 5; ++i) parent[static_cast<size_t>(first + i)] = first + i - 1;
  }
  parent[29] = 6;  // jaw
  return parent;
}

std::string pathOf(const std::vector<int>& parent, int bone) {
  std::string p = "b" + std::to_string(bone);
  for (int b = parent[static_cast<size_t>(bone)]; b >= 0; b = parent[static_cast<size_t>(b)]) p = "b" + std::to_string(b) + "/" + p;
  return p;
}

/// A bone's swing at key k: degrees about x, y and z.
engine::Vec3 swing(int bone, int k) {
  const float phase = static_cast<float>(k) / (kKeys - 1) * 6.2831853f + static_cast<float>(bone);
  return {20.f * std::sin(phase), 10.f * std::cos(phase * 0.5f), 5.f * std::sin(phase * 2.f)};
}

std::string keyTimes(int k) { return std::to_string(static_cast<float>(k) / (kKeys - 1)); }

std::string quaternionClip(const std::vector<int>& parent) {
  std::string curves;
  for (int b = 0; b < kBones; ++b) {
    std::string keys;
    for (int k = 0; k < kKeys; ++k) {
      const engine::Quat q = engine::math::euler(swing(b, k));
      keys += (k ? ", [" : "[") + keyTimes(k) + ", [" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " +
              std::to_string(q.z) + ", " + std::to_string(q.w) + "]]";
    }
    curves += (b ? ", " : "") + std::string(R"({"path": ")") + pathOf(parent, b) +
              R"(", "type": "Transform", "field": "localRotation", "keys": [)" + keys + "]}";
  }
  std::string hips;
  for (int k = 0; k < kKeys; ++k)
    hips += (k ? ", [" : "[") + keyTimes(k) + ", [0, " + std::to_string(1.f + 0.05f * std::sin(k * 0.8f)) + ", 0]]";
  curves += R"(, {"path": "b0", "type": "Transform", "field": "localPosition", "keys": [)" + hips + "]}";
  return R"({"length": 1, "curves": [)" + curves + "]}";
}

std::string eulerClip(const std::vector<int>& parent) {
  std::string curves;
  for (int b = 0; b < kBones; ++b)
    for (int axis = 0; axis < 3; ++axis) {
      std::string keys;
      for (int k = 0; k < kKeys; ++k) keys += (k ? ", [" : "[") + keyTimes(k) + ", " + std::to_string(swing(b, k)[axis]) + "]";
      curves += (curves.empty() ? "" : ", ") + std::string(R"({"path": ")") + pathOf(parent, b) +
                R"(", "type": "Transform", "field": "localEulerAngles", "axis": ")" + "xyz"[axis] + R"(", "keys": [)" +
                keys + "]}";
    }
  std::string hips;
  for (int k = 0; k < kKeys; ++k) hips += (k ? ", [" : "[") + keyTimes(k) + ", " + std::to_string(1.f + 0.05f * std::sin(k * 0.8f)) + "]";
  curves += R"(, {"path": "b0", "type": "Transform", "field": "localPosition", "axis": "y", "keys": [)" + hips + "]}";
  return R"({"length": 1, "curves": [)" + curves + "]}";
}

void run(benchmark::State& state, const std::string& clip) {
  std::shared_ptr<engine::AnimatorController> controller;
  try {
    controller = std::make_shared<engine::AnimatorController>(engine::AnimatorController::parse(
        engine::Json::parse(R"({"layers": [{"states": [{"name": "Walk", "loop": true, "clip": )" + clip + "}]}]}"), "bench",
        nullptr));
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("this build cannot read the clip: ") + e.what()).substr(0, 200).c_str());
    return;
  }
  engine::Engine e(quiet());
  const std::vector<int> parent = skeleton();
  for (int c = 0; c < kCharacters; ++c) {
    engine::GameObject* root = e.createObject("npc" + std::to_string(c));
    std::vector<engine::Transform*> bones;
    for (int b = 0; b < kBones; ++b) {
      engine::Transform* up = parent[static_cast<size_t>(b)] < 0 ? &root->transform() : bones[static_cast<size_t>(parent[static_cast<size_t>(b)])];
      bones.push_back(&e.createObject("b" + std::to_string(b), up)->transform());
      bones.back()->setLocalPosition({0.f, 0.1f, 0.f});
    }
    root->addComponent<engine::Animator>()->setController(controller);
  }
  e.step(1.0 / 60);  // binds the clips; the clock now holds a frame's duration
  if (!e.log().lines().empty()) {
    state.SkipWithError(("the clip did not bind: " + e.log().lines().front()).substr(0, 200).c_str());
    return;
  }
  auto& system = e.service<engine::AnimationSystem>();
  for (auto _ : state) system.run(e, engine::Phase::Systems);
  state.counters["ns_per_bone"] = benchmark::Counter(kBones * kCharacters,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_Clip30Bones30Characters_Quaternion(benchmark::State& state) { run(state, quaternionClip(skeleton())); }
BENCHMARK(BM_Clip30Bones30Characters_Quaternion)->Unit(benchmark::kMicrosecond);

static void BM_Clip30Bones30Characters_EulerAxes(benchmark::State& state) { run(state, eulerClip(skeleton())); }
BENCHMARK(BM_Clip30Bones30Characters_EulerAxes)->Unit(benchmark::kMicrosecond);
