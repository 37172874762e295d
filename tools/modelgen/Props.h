#pragma once
// Street furniture (props/NAME.glb): lamp, barrier, road_barrier, crate, tree, pine, bench,
// cone, bin, hydrant. Each stands on the origin, its front towards +z; sizes are real ones.
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

std::vector<NamedModel> propModels();

}  // namespace modelgen
