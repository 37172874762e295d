/*
 * Places a node in the model by climbing from it to the root, multiplying each parent's
 * translate-rotate-scale matrix onto the left.
 */
#include "tools/modelgen/GenModel.h"

namespace modelgen {

engine::Mat4 GenModel::rest(int i) const {
  engine::Mat4 m(1.f);
  for (int at = i; at >= 0; at = nodes[static_cast<size_t>(at)].parent) {
    const GenNode& n = nodes[static_cast<size_t>(at)];
    m = glm::translate(engine::Mat4(1.f), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(engine::Mat4(1.f), n.scale) * m;
  }
  return m;
}

}  // namespace modelgen
