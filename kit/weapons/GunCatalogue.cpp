#include "kit/weapons/GunCatalogue.h"

namespace kit {

bool fireModeFromName(std::string_view, FireMode&) { return false; }
const char* fireModeName(FireMode) { return "semi"; }
GunCatalogue::GunCatalogue(engine::Engine&) {}
std::vector<GunStats> GunCatalogue::parse(const engine::Json&, const std::string&) { return {}; }
const GunStats* GunCatalogue::gun(int) const { return nullptr; }

}  // namespace kit
