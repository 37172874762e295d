#pragma once
// The forty missions: ten levels a mode, laid out in the mode's city (Cities.h) along a route of
// neighbouring crossings, so every leg is a street the city's tests prove open. Deterministic,
// like the cities: a rerun writes the same bytes.
//
// A level grows with its index: a longer route (1 + L/3 legs), more enemies on watch at cover,
// patrols on waypoint groups (walking, running, once), spawn triggers bringing waves along the
// route, hunters from level 5 on, and in some harbour (Mafia) levels a rival crew of faction 3
// who fights both sides. Levels 1 and 3 start on foot; the others start in the car, with the
// change point across the street ahead.
//
//   citygen::City city = citygen::makeCity(4);
//   std::vector<citygen::Mission> levels = citygen::makeMissions(city, 4);
//   engine::Json mode = citygen::modeObject(levels);    // "Mode4" with Level0..9
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Math.h"
#include "tools/citygen/Cities.h"

namespace citygen {

/// A point on the ground and the way it faces (degrees about y; 0 looks along +z).
struct Spot {
  engine::Vec3 at{0.f};
  float yaw = 0.f;
};

struct MissionEnemy {
  enum class Pace { Walk, Run, Once };
  Spot spot;
  int faction = 2;                    ///< 2 the gang (or the police, seen from a gang), 3 a rival crew hostile to both
  std::vector<engine::Vec3> patrol;   ///< waypoints; empty for one on watch
  Pace pace = Pace::Walk;
  bool hardOfHearing = false;         ///< faces away and hears only close by: one to creep up on
};

struct Wave {
  Spot trigger;                       ///< the middle of the trigger box, facing along the street
  float width = 0.f;                  ///< across the street, kerb building to kerb building
  std::vector<Spot> points;           ///< one enemy each
};

struct Mission {
  int mode = 1, level = 0;
  bool onFoot = false;
  std::vector<std::string> route;     ///< crossings, first to last
  Spot player, girl;
  // The change point of a vehicle start: a box across the street the car is on.
  Spot change;
  float changeWidth = 0.f;
  Spot arrowToChange, arrowToEnemies;
  std::vector<Spot> arrows;           ///< at the route's inner crossings, towards the next leg
  std::vector<MissionEnemy> enemies;  ///< placed in the level from the start
  std::vector<Wave> waves;
  int hunters = 0;                    ///< from a spawner off the route, one at a time
  Spot hunterSpawn;
  std::vector<engine::Vec3> coins;
  float routeLength = 0.f;            ///< metres, start to the last crossing

  /// The kill target of the level index (2, 3, 4, 4, 5, 5, 6, 7, 8, 9).
  int killTarget() const;
  /// Everyone who can die for the kill count: placed enemies of both hostile factions, waves and hunters.
  int hostiles() const;
  int rivals() const;
};

/// The ten levels of `mode` (1..4) in its city; throws std::runtime_error when a level cannot be
/// laid out (a city without room for it).
std::vector<Mission> makeMissions(const City& city, int mode);

/// "Mode<N>" with its "Level0".."Level9", inactive, as the gameplay scene holds them. The enemies
/// carry their placement and their AI's mission fields (faction, waypoint group, pace, hunting);
/// krv-npcgen makes them NPCs.
nlohmann::ordered_json modeObject(const std::vector<Mission>& levels);

/// The briefing of level `level` for the two modes that share a briefing list: `a` and `b` are
/// that level in each (modes 1 and 3 read `message1`, 2 and 4 `message2`).
std::string briefing(const Mission& a, const Mission& b);

/// What each level of a mode is, as a Markdown table (docs/CITIES.md shows them).
std::string missionTable(const std::vector<Mission>& levels);

/// The time limit of each level index in seconds, shared by the four modes.
nlohmann::json playTimes();

/// Replaces the value of the first array field `key` in a JSON text with `value`, one entry a
/// line at the field's indentation, leaving the rest of the text as it was. Throws
/// std::runtime_error when the text has no such array.
void replaceArray(std::string& text, const std::string& key, const nlohmann::json& value);

}  // namespace citygen
