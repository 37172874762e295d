#pragma once
// A skinned model's skeleton as objects: every node of the model of the MeshRenderer on this
// object becomes a child object of the same name, in the model's tree (Character > Hips >
// Spine > ..., with WeaponSocket under HandR), at its rest pose; objects already there by
// those names are taken as they are. Whatever moves those transforms (an animation clip
// naming their paths, a script) moves the model: after the frame's animation the renderer's
// pose follows the bones. Something held is a child of a bone (a gun under WeaponSocket): the
// objects listed in `held` are put there when the skeleton is made, at the socket's own place
// (a gun model lies in the hand by its grip).
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/ModelPose.h"

namespace engine {

class ModelSkeleton : public Component {
  KRV_COMPONENT(ModelSkeleton)
 public:
  std::vector<Ref<GameObject>> held;  ///< put into the model's WeaponSocket at Awake
  /// The bone object of model node `node` / named `name`; null before Awake or when gone.
  Transform* bone(int node) const;
  Transform* bone(std::string_view name) const;
  /// Puts every bone where `pose` has its node (the pose must be of this model).
  void apply(const ModelPose& pose);

 protected:
  void awake() override;
  void lateUpdate() override;

 private:
  std::vector<Ref<Transform>> bones_;  // by model node
  std::shared_ptr<ModelPose> pose_;
};

}  // namespace engine
