#pragma once
// Draws one of the built-in shapes, or a model (content/models/*.glb), at its object's transform.
// A shape takes `material`; a model brings its own materials, and `materials` replaces them slot
// by slot (a shared material the game changes at run time, like the mode's outfits): entry k,
// when set, is used for the model's material k. Enabled renderers on objects active in the
// hierarchy are listed in Shared::enabled, so the renderer finds them every frame without
// walking the scene.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Model.h"
#include "engine/core/Engine.h"
#include "engine/render/ModelPose.h"
#include "engine/render/Primitive.h"

namespace engine {

class MeshRenderer : public Component {
  KRV_COMPONENT(MeshRenderer)
 public:
  /// Kept per engine run (Engine::sharedValues).
  struct Shared {
    std::vector<MeshRenderer*> enabled;  ///< no particular order (removal swaps the last one in)
  };
  KRV_SHARED(MeshRenderer)

 public:

  Primitive mesh = Primitive::Box;
  std::shared_ptr<Material> material;  ///< empty: plain white
  std::shared_ptr<Model> model;        ///< when set, drawn instead of `mesh`
  std::vector<std::shared_ptr<Material>> materials;  ///< per model material slot; empty entries keep the model's
  /// Set in code by what animates the model (its pose must be of `model`); without one, the
  /// model is drawn in its rest pose.
  std::shared_ptr<ModelPose> pose;
  /// Drawn into the sun's shadow map. Off for what only receives shadows (the ground, a road):
  /// the shadow pass is then spared their whole area.
  bool castShadows = true;

  /// The material a model's part of material slot `slot` is drawn with (null: plain white).
  const Material* modelMaterial(int slot) const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = 0;  // index in Shared::enabled while listed
  bool listed_ = false;
};

}  // namespace engine
