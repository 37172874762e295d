#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

class Assets;

/// A prefab: an object tree loaded from a template file and kept out of the scene
/// (never live, no hooks run). Copies of it are made with instantiate().
class Template : public Asset {
 public:
  Template() = default;
  ~Template() override;

  /// The detached original; empty once its engine has ended.
  GameObject* root() const { return root_.get(); }
  /// A copy of the tree, live at once unless `parent` is detached; references inside the
  /// template point into the copy. `position` and `rotation` are world values.
  GameObject* instantiate(Engine& engine, std::optional<Vec3> position = {}, std::optional<Quat> rotation = {},
                          Transform* parent = nullptr) const;

  /// A template file under content/ (a fragment holding exactly one object).
  static std::shared_ptr<Template> load(Assets& assets, const std::string& path);

 private:
  Ref<GameObject> root_;
};

}  // namespace engine
