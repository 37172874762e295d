// Cost of one durable write and one read on the SQLite store, in a temp folder.
// Run: krv_bench_store --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/store/Store.h"

namespace {

// A temporary folder for one benchmark's database. Declare it before the store: locals are
// destroyed in reverse order, so the store goes first and the folder is removed after it.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "krv-bench-store-XXXXXX").string();
    // mkdtemp fills in the name in place. On failure `path_` stays empty, ok() is false and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path file() const { return path_ / "progress.db"; }
  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

// A few hundred keys, about what a player's progress holds.
void fill(engine::Store& store) {
  // The values cycle through 0 to 3, under keys level0/stars to level299/stars.
  for (int i = 0; i < 300; ++i) store.setInt("level" + std::to_string(i) + "/stars", i % 4);
}

void BM_StoreSetInt(benchmark::State& state) {
  BenchDir dir;
  if (!dir.ok()) return state.SkipWithError("no temp folder");
  auto store = engine::openSqliteStore(dir.file());
  fill(*store);
  int32_t coins = 0;
  // The value differs on each write, so none of them repeats what is already stored, while the
  // single key keeps the number of entries steady.
  for (auto _ : state) store->setInt("coins", ++coins);
}
BENCHMARK(BM_StoreSetInt)->Unit(benchmark::kMicrosecond);

void BM_StoreSetText(benchmark::State& state) {
  BenchDir dir;
  if (!dir.ok()) return state.SkipWithError("no temp folder");
  auto store = engine::openSqliteStore(dir.file());
  fill(*store);
  std::string name = "player-0000";
  int32_t count = 0;
  for (auto _ : state) {
    // % binds before +, so the number runs from 1001 to 9999, then 1000, and round again. It
    // always has four digits, so the text keeps its length: "player-1001" comes first.
    name.replace(7, 4, std::to_string(1000 + ++count % 9000));
    store->setText("name", name);
  }
}
BENCHMARK(BM_StoreSetText)->Unit(benchmark::kMicrosecond);

void BM_StoreGetInt(benchmark::State& state) {
  BenchDir dir;
  if (!dir.ok()) return state.SkipWithError("no temp folder");
  auto store = engine::openSqliteStore(dir.file());
  fill(*store);
  // Written before timing, so the loop measures reading a key that exists among the 300 others.
  store->setInt("coins", 1234);
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt("coins"));
}
BENCHMARK(BM_StoreGetInt)->Unit(benchmark::kMicrosecond);

void BM_StoreGetText(benchmark::State& state) {
  BenchDir dir;
  if (!dir.ok()) return state.SkipWithError("no temp folder");
  auto store = engine::openSqliteStore(dir.file());
  fill(*store);
  store->setText("name", "player-1234");
  // DoNotOptimize keeps the compiler from dropping a read whose result is not used.
  for (auto _ : state) benchmark::DoNotOptimize(store->getText("name"));
}
BENCHMARK(BM_StoreGetText)->Unit(benchmark::kMicrosecond);

}  // namespace
