#pragma once
// Reading and writing the running game by query text, for `dump`, `expect` and `set`.
#include <string_view>

#include "host/sim/SimCommands.h"

namespace host::sim {

/// The value at QUERY as JSON; throws ScriptError naming the unknown part.
engine::Json evalQuery(SimContext& ctx, std::string_view query);
/// Writes a reflected field at QUERY (`@Type.field` or `/Path.Type.field`).
void setQuery(SimContext& ctx, std::string_view query, const engine::Json& value);
/// The whole snapshot: scene, frame, clocks, store, objects with their fields.
engine::Json snapshot(SimContext& ctx);
/// `@Type`: the first component of that type whose object is active, else the first one in the scene.
engine::Component* findTypeTarget(engine::Engine& e, std::string_view typeName);
/// A script value: JSON when it parses as JSON, else the bare text.
engine::Json parseValue(const std::string& word);

}  // namespace host::sim
