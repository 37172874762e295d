#pragma once
// The three menu scenes, made from the gun and vehicle catalogues: the main menu, the gun
// shop with the vehicle shop as its second panel, and the mode and level selection.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/menuart/UiJson.h"

namespace menuart {

struct Gun {
  std::string name;
  int price = 0;  ///< coins
  std::string shape;
  int damage = 0, fireRate = 0, range = 0, magazine = 0;  ///< per shot, shots per second, metres, rounds
  Vec4 color{1.f};
};

struct Vehicle {
  std::string name;
  int price = 0;  ///< coins
  std::string shape;
  int speed = 0, handling = 0, armour = 0;  ///< km/h, 1..10, 1..10
  Vec4 color{1.f};
};

struct Catalogue {
  std::vector<Gun> guns;          ///< 1..10, gun 0 always owned
  std::vector<Vehicle> vehicles;  ///< at least 1

  /// Reads content/catalogue/guns.json and vehicles.json; throws std::runtime_error naming the
  /// file and the entry for anything the shops could not show.
  static Catalogue read(const std::filesystem::path& contentDir);
};

/// Scene and fragment files by their path under content/.
std::map<std::string, Json> buildMenuScenes(const Catalogue& catalogue);
/// Writes the pictures the scenes name under content/textures/menus/.
void writeMenuArt(const Catalogue& catalogue, const std::filesystem::path& contentDir);

/// Picture of gun k and vehicle n, under content/.
std::string gunPicture(size_t k);
std::string vehiclePicture(size_t n);

}  // namespace menuart
