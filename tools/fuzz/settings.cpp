// A settings file (content/settings/KRV_FUZZ_SETTINGS.json) from the input, then a fixed
// `krv sim` script (KRV_FUZZ_SCRIPT) that drives what reads it: the ads manager and the SDK's
// network, the touch-control layer, the links of the menus. Built once per settings file.
#include <fstream>
#include <sstream>

#include "host/sim/SimRunner.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

const std::string& script() {
  static const std::string text = [] {
    std::ifstream in(KRV_FUZZ_SCRIPT);
    std::ostringstream all;
    all << in.rdbuf();
    if (all.str().empty()) std::abort();  // a fuzzer without its script would test nothing
    return all.str();
  }();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("settings/" KRV_FUZZ_SETTINGS ".json", data, size);
  auto engine = fuzz::newEngine();
  std::istringstream in(script());
  std::ostringstream out, err;
  host::sim::ScriptHost host;
  host::sim::runScript(*engine, in, KRV_FUZZ_SCRIPT, host, out, err);
  return 0;
}
