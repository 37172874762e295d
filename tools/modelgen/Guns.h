#pragma once
// The ten guns of content/catalogue/guns.json, one model each, in shop order (weapons/gun_K.glb
// for catalogue entry K). A gun lies with its grip at the origin (where the hand holds it),
// its barrel along +z and its top up; nodes:
//   Muzzle       the barrel's end: where the flash and the tracer start
//   SupportHand  where the other hand holds a long gun (near the grip on a pistol)
// Each is drawn from the entry's shape, with details of its own for the names it knows
// (the Desert Hawk is a revolver, the Bulldog a bullpup, ...); colours come from the entry.
#include <string>
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

struct GunEntry {
  std::string name;
  std::string shape;  ///< pistol, shotgun, smg, rifle, sniper or lmg
  Vec4 color{0.5f, 0.5f, 0.5f, 1.f};
};

std::vector<NamedModel> gunModels(const std::vector<GunEntry>& catalogue);

}  // namespace modelgen
