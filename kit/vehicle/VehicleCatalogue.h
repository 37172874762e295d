#pragma once
// The vehicle catalogue, content/catalogue/vehicles.json, in the vehicle shop's order: the
// vehicle chosen there drives with its own entry's figures. Read once per engine run; an entry
// with a missing, negative or wrong-typed figure is refused with the file and the JSON place:
//   catalogue/vehicles.json: /vehicles/3/braking: expected a number above 0, got -2
//
//   {"vehicles": [{"name": "Street Racer", "speed": 140, "reverse": 18, "acceleration": 6.5,
//                  "braking": 9, "turnRadius": 5, "grip": 8.2, ...}, ...]}
//
// speed and reverse: top speeds in km/h (the shop shows speed); acceleration and braking: m/s²
// at full pedal; turnRadius: metres, the tightest circle at full lock; grip: m/s², the most
// sideways pull a turn may take, so the circle widens with speed. Other keys (price, handling,
// armour, colour, shape) belong to the shop and are not read here.
#include <string>
#include <vector>

#include "kit/catalogue/CatalogueFile.h"

namespace kit {

struct VehicleStats {
  std::string name;
  float topSpeed = 0;      ///< m/s forward, > 0
  float reverseSpeed = 0;  ///< m/s backward, > 0
  float acceleration = 0;  ///< m/s² at full throttle, > 0
  float braking = 0;       ///< m/s² at full brake, > 0
  float turnRadius = 0;    ///< metres at full lock and low speed, > 0
  float grip = 0;          ///< m/s² of sideways pull at most, > 0
};

class VehicleCatalogue {
 public:
  static constexpr const char* kFile = "catalogue/vehicles.json";

  /// Loads kFile from the engine's content (an engine service: once per run). Throws CatalogueError.
  explicit VehicleCatalogue(engine::Engine& engine);
  /// Reads a catalogue document; `file` names it in messages. Throws CatalogueError.
  static std::vector<VehicleStats> parse(const engine::Json& document, const std::string& file);

  const std::vector<VehicleStats>& vehicles() const { return vehicles_; }
  /// Entry `index`, or null when the catalogue has no such entry.
  const VehicleStats* vehicle(int index) const;

 private:
  std::vector<VehicleStats> vehicles_;
};

}  // namespace kit
