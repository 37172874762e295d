#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "tools/citygen/CityGen.h"

namespace citygen {

engine::GameObject* build(engine::Engine& engine, const CityBlock& city) {
  // Built detached and put live at once, so the colliders join the world in one go.
  engine::GameObject* root = engine.createDetached("City");
  root->setLayer(kLayer);
  size_t buildings = 0, walls = 0;
  for (const Box& b : city.boxes) {
    std::string name = b.kind == BoxKind::Ground     ? std::string("Ground")
                       : b.kind == BoxKind::Building ? "Building " + std::to_string(++buildings)
                                                     : "Wall " + std::to_string(++walls);
    engine::GameObject* go = engine.createDetached(std::move(name), &root->transform());
    go->setLayer(kLayer);
    go->transform().setLocalPosition(b.center);
    go->addComponent<engine::BoxCollider>()->size = b.size;
  }
  engine.goLive(*root);
  return root;
}

}  // namespace citygen
