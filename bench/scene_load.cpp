// Loading a generated scene of 5,000 objects and 10,000 components through the real scene
// loader (parse, two passes, references by path, go live). Target: 100 ms or less.
// Run: krv_bench_scene_load --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Engine.h"

namespace {

// One field of each of four kinds (float, int, vector, string), so loading has to convert each of
// them.
class BenchMover : public engine::Component {
  KRV_COMPONENT(BenchMover)
 public:
  float speed = 0;  ///< metres per second
  int count = 0;
  engine::Vec3 axis{0.f};
  std::string label;
};
KRV_REGISTER(BenchMover, engine::Component)
void BenchMover::reflect(engine::TypeBuilder<BenchMover>& t) {
  // These names must match the keys that components() writes into the scene text.
  t.field("speed", &BenchMover::speed).field("count", &BenchMover::count).field("axis", &BenchMover::axis).field(
      "label", &BenchMover::label);
}

// Holds the two kinds of reference: one to an object, one to a component. The scene gives both as
// an object's path.
class BenchLink : public engine::Component {
  KRV_COMPONENT(BenchLink)
 public:
  engine::Ref<engine::GameObject> target;
  engine::Ref<BenchMover> mover;
};
KRV_REGISTER(BenchLink, engine::Component)
void BenchLink::reflect(engine::TypeBuilder<BenchLink>& t) {
  t.field("target", &BenchLink::target).field("mover", &BenchLink::mover);
}

constexpr int kRoots = 100;
constexpr int kChildren = 49;  // 100 * (1 + 49) = 5,000 objects, two components each

// c is 0 for the root itself and 1 to 49 for its children. components(3, 2) gives speed 4.0, count
// 2, label "o3_2", target /R4 and mover /R3. Root 99 wraps round to /R0.
std::string components(int r, int c) {
  // Each object points at the next root (forwards) and at its own root's mover (backwards).
  std::string next = "/R" + std::to_string((r + 1) % kRoots);
  // The raw strings break off wherever a value goes in, so the quotes round a label or a path open
  // in one piece and close in the next.
  return R"("components": [{"type": "BenchMover", "fields": {"speed": )" + std::to_string(r + c * 0.5) +
         R"(, "count": )" + std::to_string(c) + R"(, "axis": [0, 1, 0], "label": "o)" + std::to_string(r) + "_" +
         std::to_string(c) + R"("}}, {"type": "BenchLink", "fields": {"target": {"ref": ")" + next +
         R"("}, "mover": {"ref": "/R)" + std::to_string(r) + R"("}}}])";
}

// Writes the same text each time. JSON allows no trailing comma, so the last child and the last
// root are written without one.
std::string generateScene() {
  std::string s = "{\"objects\": [\n";
  for (int r = 0; r < kRoots; ++r) {
    s += R"({"name": "R)" + std::to_string(r) + R"(", "position": [)" + std::to_string(r) + ", 0, 0], " +
         components(r, 0) + ", \"children\": [";
    for (int c = 1; c <= kChildren; ++c) {
      s += R"({"name": "C)" + std::to_string(c) + R"(", "position": [0, )" + std::to_string(c) +
           R"(, 0], "rotation": [0, 45, 0], )" + components(r, c) + "}";
      if (c < kChildren) s += ",\n";
    }
    s += "]}";
    if (r < kRoots - 1) s += ",\n";
  }
  return s + "]}\n";
}

// A temporary content folder that lives as long as this object. If it cannot be made, dir() stays
// empty, and the user must check that before loading.
class BenchContent {
 public:
  BenchContent() {
    std::string pattern = (std::filesystem::temp_directory_path() / "krv-bench-scene-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer, and `pattern`
    // then holds the real path.
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "scenes");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before an engine reads them.
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Bench"]})";
    std::ofstream(dir_ / "scenes" / "Bench.json") << generateScene();
  }
  ~BenchContent() {
    // With an error code, a failed removal is reported there instead of thrown out of the
    // destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

void BM_LoadScene5000Objects(benchmark::State& state) {
  BenchContent content;
  if (content.dir().empty()) {
    state.SkipWithError("cannot make a temp folder");
    return;
  }
  size_t objects = 0;
  for (auto _ : state) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = content.dir();
    engine::Engine e(std::move(cfg));
    // Only requests the scene; the work to be measured is in loadPendingScene(), between the two
    // clock readings.
    e.loadScene("Bench");
    auto start = std::chrono::steady_clock::now();
    e.loadPendingScene();
    auto end = std::chrono::steady_clock::now();
    // Manual timing takes seconds and needs UseManualTime() on the registration. Creating the
    // engine stays out of the result.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Reset for each load, so the check below sees the last one: 100 roots of 1 + 49 give 5,000. A
    // partial load is then an error, not a fast time.
    objects = 0;
    for (engine::GameObject* r : e.roots()) objects += 1 + r->childCount();
    // (the engine's teardown is outside the measured time)
  }
  if (objects != kRoots * (1 + kChildren)) state.SkipWithError("the scene did not load whole");
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadScene5000Objects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
