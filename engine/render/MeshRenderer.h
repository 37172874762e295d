#pragma once
// Draws one of the built-in shapes at its object's transform, through a shared material.
// Enabled renderers on objects active in the hierarchy are listed in Shared::enabled, so the
// renderer finds them every frame without walking the scene.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/Engine.h"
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

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = 0;  // index in Shared::enabled while listed
  bool listed_ = false;
};

}  // namespace engine
