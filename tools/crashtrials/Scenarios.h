#pragma once
// The game itself (`krv sim --data-dir`) against a full disk, a read-only data folder and a
// second game on the same folder: each must end with a clear message from the game and leave
// every acknowledged value in a file that opens clean.
#include <filesystem>
#include <string>

namespace crashtrials {

struct ScenarioOptions {
  std::filesystem::path dir;  ///< scratch folder; each scenario works in a folder of its own below it
  std::string krv;            ///< the game program
};

struct ScenarioResult {
  bool passed = false;
  std::string summary;  ///< what happened, with the game's own message
};

/// "disk", "readonly" or "games".
ScenarioResult runScenario(const std::string& name, const ScenarioOptions& options);

}  // namespace crashtrials
