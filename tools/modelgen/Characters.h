#pragma once
// The people of the game: police officers (wearing the mode's outfit textures), gangsters in a
// few looks and the companion. All share one skeleton and one set of clips:
//
//   joints  Hips > Spine > Chest > Neck > Head; Chest > UpperArmL/R > LowerArmL/R > HandL/R;
//           Hips > UpperLegL/R > LowerLegL/R > FootL/R
//   socket  WeaponSocket under HandR: a gun model placed there (its grip at the origin, barrel
//           along +z) lies in the hand; in the "shoot" pose its barrel points forward
//   clips   stand, walk, run, crouch, prone, shoot, reload, hit, death
//
// The rest pose stands upright on the origin, facing +z, arms hanging, 1.75 m tall.
// characters/fp_arms.glb is the first-person view's pair of arms (not skinned): the right hand
// round a gun's grip at the origin, the left a node of its own ("LeftHand").
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

/// Joint names in skin order.
const std::vector<const char*>& characterJoints();
/// Clip names in file order.
const std::vector<const char*>& characterClips();

std::vector<NamedModel> characterModels();

}  // namespace modelgen
