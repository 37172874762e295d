#pragma once
// The gun catalogue, content/catalogue/guns.json: the figures the gun shop shows are the ones
// the guns in hand fire with. Read once per engine run; an entry with a missing, negative or
// wrong-typed figure, or an unknown fire mode, is refused with the file and the JSON place:
//   catalogue/guns.json: /guns/3/fireRate: expected a number above 0, got -2
//
//   {"guns": [{"name": "Service Pistol", "price": 0, "damage": 25, "fireRate": 3, "range": 40,
//              "magazine": 12, "fireMode": "semi", "scoped": false, ...}, ...]}
//
// fireMode: "semi" (one shot per pull), "auto" (while held) or "burst" (three per pull); an
// automatic gun's "Fire Mode" control cycles auto → burst → semi. "scoped" (optional, false):
// the gun aims through its scope in first person even from third person. Other keys (price,
// colour, shape) belong to the shop and are not read here.
#include <string>
#include <vector>

#include "kit/catalogue/CatalogueFile.h"

namespace kit {

enum class FireMode { Semi = 0, Auto = 1, Burst = 2 };

/// "semi", "auto", "burst"; false for anything else.
bool fireModeFromName(std::string_view name, FireMode& out);
const char* fireModeName(FireMode mode);

struct GunStats {
  std::string name;
  float damage = 0;    ///< hit points per shot
  float fireRate = 0;  ///< shots per second, > 0
  float range = 0;     ///< metres a shot reaches, > 0
  int magazine = 0;    ///< rounds per magazine, > 0
  FireMode fireMode = FireMode::Semi;
  bool scoped = false;
};

class GunCatalogue {
 public:
  static constexpr const char* kFile = "catalogue/guns.json";

  /// Loads kFile from the engine's content (an engine service: once per run). Throws CatalogueError.
  explicit GunCatalogue(engine::Engine& engine);
  /// Reads a catalogue document; `file` names it in messages. Throws CatalogueError.
  static std::vector<GunStats> parse(const engine::Json& document, const std::string& file);

  const std::vector<GunStats>& guns() const { return guns_; }
  /// Gun `index`, or null when the catalogue has no such entry.
  const GunStats* gun(int index) const;

 private:
  std::vector<GunStats> guns_;
};

}  // namespace kit
