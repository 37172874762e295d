#pragma once
// The animation controller every character wears (content/anim/character.json): the shared
// clips of characters/police.glb picked by the parameters the NPCs and the player's body set,
// each change cross-faded so that a walk eases into a run instead of snapping.
//
//   AnimState  int      0 stand, 1 walk, 2 run, 3 shoot
//   Attack     trigger  a shot: the shoot clip starts again from its kick
//   Stance     int      0 upright, 1 crouched, 2 prone (upright shooting wins over it)
//   Reload     trigger  the reload clip once, then back to what the others say
//   Hit        trigger  the flinch once, then back
//   Dead       bool     the death clip, held at its end; nothing else moves the body after it
#include <nlohmann/json.hpp>

namespace modelgen {

nlohmann::json characterController();
/// A body left behind (content/anim/death.json): the death clip once from where it fell, held.
nlohmann::json deathController();

}  // namespace modelgen
