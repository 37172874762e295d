#pragma once
// The game's effects, synthesised:
//   ui/click, ui/purchase, ui/reward
//   gameplay/type (a letter of the briefing), gameplay/coin (a coin picked up)
//   weapons/CLASS_shot, CLASS_reload, CLASS_empty   for pistol, shotgun, smg, rifle, sniper, lmg
//   impacts/flesh, impacts/metal, impacts/concrete
//   footsteps/step_0..3
//   vehicle/engine_loop (a one-second loop at idle; pitch it up with speed), vehicle/tyre_squeal
//   gameplay/headshot (the head-shot sting)
#include <vector>

#include "tools/soundgen/Music.h"

namespace soundgen {

/// The gun classes, as the catalogue's shapes name them.
const std::vector<const char*>& gunClasses();

std::vector<NamedSound> effectSounds();

}  // namespace soundgen
