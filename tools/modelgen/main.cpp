// krv-modelgen: the game's models as glTF 2.0 binaries under content/models/: characters with
// their skeleton and clips, the catalogue's guns and vehicles, the police car, parked cars and
// street props, and the characters' animation controllers (content/anim/character.json, death.json).
// Low-poly and flat shaded, coloured per vertex (police outfits and the police car's livery
// take the textures krv-texgen writes). Deterministic: a rerun writes the same bytes.
//
//   krv-modelgen [CONTENT_DIR]     (default: the source tree's content/)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/modelgen/CharacterController.h"
#include "tools/modelgen/Characters.h"
#include "tools/modelgen/GlbWriter.h"
#include "tools/modelgen/Guns.h"
#include "tools/modelgen/Props.h"
#include "tools/modelgen/Vehicles.h"

namespace fs = std::filesystem;
using namespace modelgen;

namespace {

nlohmann::json readJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return nlohmann::json::parse(in);
}

Vec4 colour(const nlohmann::json& c) {
  return c.is_array() && c.size() >= 3 ? Vec4(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1.f) : Vec4(0.5f, 0.5f, 0.5f, 1.f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::cerr << "usage: krv-modelgen [CONTENT_DIR]\n";
    return 2;
  }
  const fs::path content = argc == 2 ? fs::path(argv[1]) : fs::path(KRV_CONTENT_DIR);
  std::vector<NamedModel> models;
  try {
    // Held by name: a loop over a member of a temporary would read a destroyed value.
    const nlohmann::json gunFile = readJson(content / "catalogue" / "guns.json");
    const nlohmann::json vehicleFile = readJson(content / "catalogue" / "vehicles.json");
    std::vector<GunEntry> guns;
    for (const auto& g : gunFile.at("guns"))
      guns.push_back({g.at("name").get<std::string>(), g.value("shape", "pistol"), colour(g.value("color", nlohmann::json()))});
    std::vector<VehicleEntry> vehicles;
    for (const auto& v : vehicleFile.at("vehicles"))
      vehicles.push_back({v.at("name").get<std::string>(), v.value("shape", "car"), colour(v.value("color", nlohmann::json()))});
    for (auto&& list : {characterModels(), gunModels(guns), vehicleModels(vehicles), parkedCars(), propModels()})
      models.insert(models.end(), list.begin(), list.end());
    models.push_back(policeCar());
  } catch (const std::exception& e) {
    std::cerr << "krv-modelgen: " << e.what() << '\n';
    return 1;
  }
  bool ok = true;
  size_t bytes = 0;
  for (const NamedModel& m : models) {
    std::string error;
    const fs::path file = content / "models" / m.file;
    if (!GlbWriter::writeFile(file, m.model, error)) {
      std::cerr << "krv-modelgen: " << error << '\n';
      ok = false;
      continue;
    }
    bytes += static_cast<size_t>(fs::file_size(file));
  }
  // The controllers that play the characters' clips.
  for (const auto& [name, controller] : {std::pair{"character.json", characterController()}, std::pair{"death.json", deathController()}}) {
    const fs::path file = content / "anim" / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << controller.dump(1) << '\n';
    if (!out) {
      std::cerr << "krv-modelgen: cannot write " << file.string() << '\n';
      ok = false;
    }
  }
  std::cout << "krv-modelgen: " << models.size() << " models, " << bytes / 1024 << " KB under " << (content / "models").string()
            << (ok ? "" : " (with errors)") << '\n';
  return ok ? 0 : 1;
}
