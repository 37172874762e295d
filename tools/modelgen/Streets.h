#pragma once
// The street furniture of the gameplay scene's four cities, as scene fragments
// (scenes/gameplay/props_envN.json, included by Environments.json under EnvN): lamps along both
// kerbs, parked cars in the kerb lanes, trees, benches, bins and hydrants on the pavements,
// barriers and cones; each city its own mix. The layout follows the cities' street: a road
// 24 m wide along +z from z = -50 to 850, pavements to the blocks at 25 m either side.
// Props are looks only (no colliders), placed clear of the road's middle 18 m where the
// levels put their start points and enemies.
#include <nlohmann/json.hpp>

namespace modelgen {

/// The fragment for city `env` (1..4).
nlohmann::json streetProps(int env);

}  // namespace modelgen
