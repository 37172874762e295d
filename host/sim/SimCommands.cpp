/*
 * Keeps script commands and query handlers in two function-local tables that the registrars fill
 * and the runner and evalQuery read. A command is found by its exact name, and registering a name
 * again replaces it. Queries are tried in registration order.
 */
#include "host/sim/SimCommands.h"

#include <cstdlib>
#include <map>

namespace host::sim {

namespace {
// Built on first use, so a registrar running during static initialization of another source file
// finds it ready.
std::map<std::string, CommandFn, std::less<>>& commands() {
  static std::map<std::string, CommandFn, std::less<>> m;
  return m;
}
std::vector<std::pair<std::string, QueryFn>>& queries() {
  static std::vector<std::pair<std::string, QueryFn>> v;
  return v;
}
}  // namespace

void registerCommand(std::string name, CommandFn fn) { commands()[std::move(name)] = std::move(fn); }
void registerQuery(std::string prefix, QueryFn fn) { queries().emplace_back(std::move(prefix), std::move(fn)); }

const CommandFn* findCommand(std::string_view name) {
  auto it = commands().find(name);
  return it == commands().end() ? nullptr : &it->second;
}

std::optional<engine::Json> runExtensionQuery(SimContext& ctx, std::string_view query) {
  for (auto& [prefix, fn] : queries())
    if (query.substr(0, prefix.size()) == prefix)
      if (auto v = fn(ctx, query)) return v;
  return std::nullopt;
}

double parseNumber(const std::string& word, const char* what) {
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" leaves end short of the word's end
  // and throws.
  if (word.empty() || end != word.c_str() + word.size()) throw ScriptError(std::string("expected a number for ") + what + ", got '" + word + "'");
  return v;
}

}  // namespace host::sim
