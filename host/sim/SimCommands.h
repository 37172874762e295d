#pragma once
// Extension points of `krv sim`: each module adds its script commands and queries
// from its own source file, next to what it drives.
//
//   static host::sim::CommandRegistrar ads("ads", [](host::sim::SimContext& ctx, const host::sim::Args& a) {...});
//   static host::sim::QueryRegistrar adsQ("ads.", [](host::sim::SimContext& ctx, std::string_view q)
//       -> std::optional<engine::Json> {...});
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace host::sim {

/// A script line that cannot run: the runner prints it with its line number and exits with 2.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;  ///< the line's words, quotes removed; [0] is the command

struct SimContext {
  engine::Engine& engine;
  std::ostream& out;
  int line = 0;
  double dt = 1.0 / 60.0;
  /// Runs one frame at the fixed step (commands that wait use this).
  std::function<void()> stepFrame;
};

using CommandFn = std::function<void(SimContext&, const Args&)>;
/// Answers a query it knows (by prefix); returns nothing for a name it does not know.
using QueryFn = std::function<std::optional<engine::Json>(SimContext&, std::string_view query)>;

void registerCommand(std::string name, CommandFn fn);
void registerQuery(std::string prefix, QueryFn fn);
const CommandFn* findCommand(std::string_view name);
/// The first registered query whose prefix matches and which answers.
std::optional<engine::Json> runExtensionQuery(SimContext& ctx, std::string_view query);

struct CommandRegistrar {
  CommandRegistrar(std::string name, CommandFn fn) { registerCommand(std::move(name), std::move(fn)); }
};
struct QueryRegistrar {
  QueryRegistrar(std::string prefix, QueryFn fn) { registerQuery(std::move(prefix), std::move(fn)); }
};

/// Parses a number argument or throws ScriptError naming it.
double parseNumber(const std::string& word, const char* what);

}  // namespace host::sim
