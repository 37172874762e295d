#pragma once
// `krv sim`: runs a script against a fresh engine at a fixed step, headless.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace host::sim {

struct SimOptions {
  std::string dataDir;     ///< empty: a fresh store in memory, so a run never touches real progress
  uint64_t seed = 1;
  double dt = 1.0 / 60.0;  ///< seconds per frame
  bool offline = false;
  std::string device = "handheld";
  int memoryMB = 4096;
  std::string script;      ///< path of the script file
};

/// Exit status: 0 ran to the end, 1 an expectation failed, 2 a bad script or a failed scene load.
int runSim(const SimOptions& options, std::ostream& out, std::ostream& err);

/// How a script's waits advance the game when another host runs it (the window's screenshots).
struct ScriptHost {
  double dt = 1.0 / 60.0;           ///< seconds per frame the script's waits count in
  std::function<void()> stepFrame;  ///< empty: engine.step(dt)
};
/// Runs script lines against an engine that already exists; `name` labels error lines.
/// Same commands, queries and exit statuses as runSim.
int runScript(engine::Engine& engine, std::istream& in, const std::string& name, const ScriptHost& host,
              std::ostream& out, std::ostream& err);
/// Parses `krv sim` arguments (after the word "sim"); returns false with a message on a bad one.
bool parseSimArgs(const std::vector<std::string>& args, SimOptions& options, std::string& error);

/// Splits a script line into words: spaces separate, double quotes group, and a word starting
/// with `#` ends the line as a comment unless a digit follows (`load #0` names a build index).
std::vector<std::string> splitWords(const std::string& line);

}  // namespace host::sim
