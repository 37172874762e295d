// `krv sim` scripts: the input is a script, run against the real content with a memory store.
// A script that asks for more than twenty seconds of game time is stopped there: waiting is what
// it asked for, not a hang of the runner. With the levels' NPCs about, 3,000 frames took up to
// 23 s in the instrumented build, past the fuzzers' hang limit.
#include <sstream>
#include <stdexcept>

#include "host/sim/SimRunner.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kFrameBudget = 1200;
  auto engine = fuzz::newEngine();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  host::sim::ScriptHost host;
  host.dt = 1.0 / 60.0;
  int frames = 0;
  host.stepFrame = [&] {
    if (++frames > kFrameBudget) throw std::runtime_error("frame budget spent");
    engine->step(host.dt);
  };
  host::sim::runScript(*engine, in, "fuzz.krv", host, out, err);
  return 0;
}
