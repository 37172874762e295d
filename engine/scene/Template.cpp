/*
 * Loads a file into a single detached object tree and copies that tree on request. The template
 * holds its original through a Ref that reads null once the engine run has ended, so copying and
 * destruction both test it first.
 */
#include "engine/scene/Template.h"

#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"

namespace engine {

Template::~Template() {
  if (GameObject* r = root_.get()) r->engine().destroy(r);
}

GameObject* Template::instantiate(Engine& engine, std::optional<Vec3> position, std::optional<Quat> rotation,
                                  Transform* parent) const {
  GameObject* r = root_.get();
  if (!r) throw std::logic_error("template " + path + " has no objects left: its engine run has ended");
  // Copying across engine runs would mix two object tables.
  if (&r->engine() != &engine) throw std::logic_error("template " + path + " belongs to another engine run");
  return engine.instantiate(*r, position, rotation, parent);
}

std::shared_ptr<Template> Template::load(Assets& assets, const std::string& path) {
  scene::SceneBuilder builder(assets.engine(), assets);
  std::vector<GameObject*> roots = builder.build(path);
  // An empty file fails here too. With two roots, both are destroyed before the throw, because
  // build() has already handed them to this caller.
  if (roots.size() != 1) {
    for (GameObject* g : roots) assets.engine().destroy(g);
    throw SceneError(path, "/objects",
                     "a template holds exactly one object; this file has " + std::to_string(roots.size()));
  }
  auto t = std::make_shared<Template>();
  t->root_ = roots.front();
  return t;
}

}  // namespace engine
