/*
 * Feeds short scripts to the simulator's runner and checks how it judges their ads commands and
 * queries. Each test hands its text to runScript, which passes it through a temporary file to
 * runSim and brings back the exit status and the error text. Status 2 is expected for a refused
 * line and 0 for a script whose expectations all hold.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/sim/SimRunner.h"

namespace {

struct Result {
  int status;
  std::string err;
};

// The process id and the counter give each script its own path, so test processes running side by
// side do not overwrite each other's files. What the run prints to out is dropped.
Result runScript(const std::string& text) {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() / ("krv-adssim-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / ("s" + std::to_string(++n) + ".krv");
  // The unnamed stream dies at the end of this statement, which flushes and closes the file before
  // runSim reads it.
  std::ofstream(path) << text;
  host::sim::SimOptions o;
  o.script = path.string();
  std::ostringstream out, err;
  int status = host::sim::runSim(o, out, err);
  std::filesystem::remove(path);
  return {status, err.str()};
}

}  // namespace

TEST(AdsSimCommands, BadAdsLinesStopTheScriptWithTheReason) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"ads", "expected 'ads FORMAT fill|nofill'"},
      {"ads video fill", "expected 'ads FORMAT fill|nofill'"},
      {"ads banner maybe", "ads banner: expected fill or nofill, got 'maybe'"},
      {"ads rewarded", "expected 'ads FORMAT fill|nofill'"},
      {"ads latency -1", "ads latency: expected seconds, 0 or more, got '-1'"},
      {"ads latency inf", "ads latency: expected seconds, 0 or more, got 'inf'"},
      {"ads latency soon", "expected a number for ads latency, got 'soon'"},
      {"ads auto sometimes", "ads auto: expected on or off, got 'sometimes'"},
      {"ads complete", "ads complete: no ad is showing"},
      {"ads close", "ads close: no ad is showing"},
      {"ads displayfail", "ads displayfail: no ad is showing"},
      {"ads close now", "expected 'ads FORMAT fill|nofill'"},
      {"expect ads.video.ready == false", "unknown query 'ads.video.ready'"},
  };
  for (auto& c : cases) {
    Result r = runScript(std::string(c.line) + "\n");
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_NE(r.err.find(":1: "), std::string::npos) << c.line << " -> " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << " -> " << r.err;
  }
}

TEST(AdsSimCommands, AFreshRunHasNothingShowingNothingReadyAndNoCalls) {
  Result r = runScript(
      "expect ads.showing == \"\"\n"
      "expect ads.calls == \"[]\"\n"
      "expect ads.interstitial.ready == false\n"
      "expect ads.rewarded.ready == false\n"
      "expect ads.appopen.ready == false\n"
      "expect ads.banner.visible == false\n"
      "expect ads.mrec.visible == false\n");
  EXPECT_EQ(r.status, 0) << r.err;
}
