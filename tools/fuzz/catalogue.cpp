// The gun and vehicle catalogues (content/catalogue/guns.json, vehicles.json), read as
// krv-menuart reads them to make the shop scenes, and as the kit reads them for the guns in hand
// and the vehicle driven. The input is one file for guns and one for vehicles, split at the
// first NUL byte (without one, both files get the whole input).
#include <cstring>

#include "kit/vehicle/VehicleCatalogue.h"
#include "kit/weapons/GunCatalogue.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/menuart/MenuScenes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t first = nul ? static_cast<size_t>(nul - data) : size;
  const std::filesystem::path dir = fuzz::content() / "fuzz" / "shop";
  std::filesystem::create_directories(dir / "catalogue");
  fuzz::put("fuzz/shop/catalogue/guns.json", data, first);
  if (nul) fuzz::put("fuzz/shop/catalogue/vehicles.json", nul + 1, size - first - 1);
  else fuzz::put("fuzz/shop/catalogue/vehicles.json", data, size);
  try {
    menuart::buildMenuScenes(menuart::Catalogue::read(dir));
  } catch (const std::runtime_error&) {
  }
  const engine::Json guns = engine::Json::parse(data, data + first, nullptr, /*allow_exceptions=*/false);
  if (!guns.is_discarded()) {
    try {
      kit::GunCatalogue::parse(guns, kit::GunCatalogue::kFile);
    } catch (const kit::CatalogueError&) {
    }
  }
  const uint8_t* second = nul ? nul + 1 : data;
  const engine::Json vehicles = engine::Json::parse(second, data + size, nullptr, /*allow_exceptions=*/false);
  if (!vehicles.is_discarded()) {
    try {
      kit::VehicleCatalogue::parse(vehicles, kit::VehicleCatalogue::kFile);
    } catch (const kit::CatalogueError&) {
    }
  }
  return 0;
}
