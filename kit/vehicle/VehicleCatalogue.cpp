/*
 * Converts the vehicle list of a JSON document into plain figures in SI units, then serves them by
 * index. The constructor reads and parses the whole list at once; afterwards lookups only point
 * into that stored list.
 */
#include "kit/vehicle/VehicleCatalogue.h"

namespace kit {

namespace {
constexpr float kKmh = 1.f / 3.6f;  // metres per second in one km/h
}

std::vector<VehicleStats> VehicleCatalogue::parse(const engine::Json& document, const std::string& file) {
  auto list = document.is_object() ? document.find("vehicles") : document.end();
  // The tests run in this order so that the iterator is dereferenced only once it is known to
  // point at a value.
  if (!document.is_object() || list == document.end() || !list->is_array())
    throw CatalogueError(file + ": expected {\"vehicles\": [...]}");
  std::vector<VehicleStats> out;
  for (size_t i = 0; i < list->size(); ++i) {
    const engine::Json& e = (*list)[i];
    CatalogueEntry r{e, file, "/vehicles/" + std::to_string(i)};
    if (!e.is_object()) throw CatalogueError(file + ": " + r.where + ": expected an object");
    VehicleStats v;
    v.name = r.text("name");
    // The two speeds are stored in m/s, so 140 km/h becomes about 38.9; the other figures are kept
    // as read.
    v.topSpeed = r.number("speed", false) * kKmh;
    v.reverseSpeed = r.number("reverse", false) * kKmh;
    v.acceleration = r.number("acceleration", false);
    v.braking = r.number("braking", false);
    v.turnRadius = r.number("turnRadius", false);
    v.grip = r.number("grip", false);
    out.push_back(std::move(v));
  }
  return out;
}

VehicleCatalogue::VehicleCatalogue(engine::Engine& engine) : vehicles_(parse(readCatalogue(engine, kFile), kFile)) {}

const VehicleStats* VehicleCatalogue::vehicle(int index) const {
  // An index of -1 gives null, as does one equal to the size. The pointer stays valid only as long
  // as the catalogue lives.
  if (index < 0 || index >= static_cast<int>(vehicles_.size())) return nullptr;
  return &vehicles_[static_cast<size_t>(index)];
}

}  // namespace kit
