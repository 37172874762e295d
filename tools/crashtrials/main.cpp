// krv-crashtrials: does saved progress survive the game being killed, a full disk, a
// read-only data folder and a second game on the same folder? See docs/CRASHTRIALS.md.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tools/crashtrials/KillTrials.h"
#include "tools/crashtrials/Scenarios.h"

namespace {

const char* const kUsage =
    "usage: krv-crashtrials [--trials N] [--seed S] [--first T] [--max-delay-ms MS] [--dir DIR] [--keep]\n"
    "                       [--only kill|disk|readonly|games] [--krv PATH] [--verbose]\n"
    "  N trials (default 1000) of a writer killed at a random instant, then a full disk, a read-only\n"
    "  data folder and two games on one folder (with the krv program). Exit status 0 when nothing\n"
    "  was lost or damaged, 1 when something was, 2 for a usage error.\n";

// Returns the exit status, so main() can report and leave in one statement.
int usage(const std::string& why) {
  std::cerr << "krv-crashtrials: " << why << '\n' << kUsage;
  return 2;
}

std::filesystem::path makeScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/krv-crashtrials-XXXXXX";
  // mkdtemp() replaces the six X's in place, so afterwards the string holds the name of the folder
  // it made. An unset or empty TMPDIR means /tmp.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A separate mode of the same program, recognised before the ordinary options and only with
  // exactly two values after it. An exception in it ends with 4, apart from the 0, 1 and 2 of an
  // ordinary run.
  if (args.size() == 3 && args[0] == "--writer") {
    try {
      return crashtrials::runWriter(args[1], std::stoull(args[2]));
    } catch (const std::exception& e) {
      std::cerr << "writer: " << e.what() << '\n';
      return 4;
    }
  }

  crashtrials::TrialOptions trials;
  // Differs from run to run unless --seed replaces it below.
  trials.seed = std::random_device{}();
  trials.self = std::filesystem::absolute(argv[0]).string();
  crashtrials::ScenarioOptions scenarios;
  scenarios.krv = KRV_BINARY;
  std::string only;
  std::filesystem::path dir;
  bool keep = false;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Moves the index on to the value, so the loop then steps past it: with "--trials 50" at
      // index 0 it returns item 1, and the loop goes on at 2. A missing value throws the same type
      // as a malformed number, so one handler reports both.
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        return args[++i];
      };
      if (a == "--trials") trials.trials = std::stoi(value());
      else if (a == "--seed") trials.seed = std::stoull(value());
      else if (a == "--first") trials.first = std::stoi(value());
      else if (a == "--max-delay-ms") trials.maxDelayMs = std::stod(value());
      else if (a == "--dir") dir = value();
      else if (a == "--keep") keep = true;
      else if (a == "--only") only = value();
      else if (a == "--krv") scenarios.krv = value();
      else if (a == "--verbose") trials.verbose = true;
      else if (a == "--help" || a == "-h") {
        // Leaves at once, so arguments after --help are not looked at.
        std::cout << kUsage;
        return 0;
      } else {
        return usage("unknown argument " + a);
      }
    }
  } catch (const std::invalid_argument& e) {
    return usage(std::string("bad value: ") + e.what());
  } catch (const std::out_of_range& e) {
    return usage(std::string("value out of range: ") + e.what());
  }
  // Zero trials are allowed.
  if (trials.trials < 0 || trials.first < 0) return usage("--trials and --first must not be negative");
  if (!only.empty() && only != "kill" && only != "disk" && only != "readonly" && only != "games")
    return usage("--only takes kill, disk, readonly or games");

  // Gathers the outcome of all parts, so one that fails does not keep the later ones from running.
  bool failed = false;
  try {
    // Must be noted before the folder gets its name, since dir is no longer empty after that.
    const bool ownDir = dir.empty();
    if (ownDir) dir = makeScratchDir();
    std::filesystem::create_directories(dir);
    // The scenarios hand this path to the game and look for it in the game's messages.
    dir = std::filesystem::absolute(dir);
    if (only.empty() || only == "kill") {
      trials.file = dir / "kill" / "progress.db";
      std::filesystem::create_directories(trials.file.parent_path());
      const auto t = crashtrials::runKillTrials(trials, std::cout);
      std::cout << "crashtrials: " << t.trials << " trials, " << t.acknowledged << " acknowledged writes checked, lost: "
                << t.lost << ", corrupt opens: " << t.corruptOpens << " (" << t.firstLaunches << " first launches, "
                << t.beforeFirstWrite << " killed before their first write, " << t.writerFailures
                << " writers failed)\n";
      // First launches and kills before the first write are only reported; they do not fail the
      // run.
      failed = failed || t.lost > 0 || t.corruptOpens > 0 || t.writerFailures > 0;
    }
    scenarios.dir = dir;
    for (const char* name : {"disk", "readonly", "games"}) {
      if (!only.empty() && only != name) continue;
      const crashtrials::ScenarioResult r = crashtrials::runScenario(name, scenarios);
      std::cout << "crashtrials: " << name << ": " << (r.passed ? "passed" : "FAILED") << "; " << r.summary << '\n';
      failed = failed || !r.passed;
    }
    // Only a folder made here is removed, whether or not a part failed; one given with --dir stays
    // even without --keep. An exception skips this step and leaves the files in place.
    if (ownDir && !keep) std::filesystem::remove_all(dir);
    else std::cout << "crashtrials: files kept in " << dir.string() << '\n';
  } catch (const std::exception& e) {
    // Trouble in the trials themselves also ends with 1; status 2 is returned only for the usage
    // errors above.
    std::cerr << "krv-crashtrials: " << e.what() << '\n';
    return 1;
  }
  return failed ? 1 : 0;
}
