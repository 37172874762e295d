/*
 * Mirrors a model's nodes as Transforms under this object and feeds their local values to the
 * ModelPose the MeshRenderer draws with. awake() fills bones_, indexed by model node, and shares
 * pose_ with the renderer. After that, data flows from the Transforms to the pose in lateUpdate();
 * apply() writes a pose into the Transforms and then runs the same copy. Until awake() has found a
 * renderer with a model, pose_ is null and both do nothing.
 */
#include "engine/render/ModelSkeleton.h"

#include "engine/render/MeshRenderer.h"

namespace engine {

KRV_REGISTER(ModelSkeleton, Component)

void ModelSkeleton::reflect(TypeBuilder<ModelSkeleton>& t) { t.field("held", &ModelSkeleton::held); }

void ModelSkeleton::awake() {
  auto* renderer = gameObject().getComponent<MeshRenderer>();
  if (!renderer || !renderer->model) {
    engine().log().error("ModelSkeleton on " + gameObject().path() + ": no MeshRenderer with a model on the object");
    return;
  }
  const std::shared_ptr<Model> model = renderer->model;
  bones_.assign(model->nodes.size(), Ref<Transform>());
  for (size_t i = 0; i < model->nodes.size(); ++i) {
    const ModelNode& n = model->nodes[i];
    // The parent is read from bones_, so it must stand earlier in the node list than its children;
    // a node whose parent slot is still null is skipped.
    Transform* parent = n.parent < 0 ? &transform() : bones_[static_cast<size_t>(n.parent)].get();
    if (!parent) continue;
    Transform* bone = nullptr;
    for (size_t c = 0; Transform* child = parent->child(c); ++c)
      if (child->gameObject().name() == n.name) {
        bone = child;
        break;
      }
    if (!bone) {
      bone = &engine().createObject(n.name, parent)->transform();
      bone->setLocalPosition(n.translation);
      bone->setLocalRotation(n.rotation);
      bone->setLocalScale(n.scale);
    }
    bones_[i] = bone;
  }
  // bone() gives null for an index outside bones_, and then the held objects stay where they are.
  if (Transform* socket = bone(model->findNode("WeaponSocket")))
    for (const Ref<GameObject>& h : held)
      if (h) {
        h->transform().setParent(socket, false);
        h->transform().setLocalPosition(Vec3(0.f));
        h->transform().setLocalRotation(Quat(1.f, 0.f, 0.f, 0.f));
      }
  pose_ = std::make_shared<ModelPose>(model);
  renderer->pose = pose_;
  // Copies once now, since children that were already there may not be at the rest pose.
  lateUpdate();
}

void ModelSkeleton::lateUpdate() {
  if (!pose_) return;
  // A node whose object is gone keeps its last values in the pose.
  for (size_t i = 0; i < bones_.size(); ++i)
    if (const Transform* b = bones_[i].get()) {
      const int node = static_cast<int>(i);
      pose_->translation(node) = b->localPosition();
      pose_->rotation(node) = b->localRotation();
      pose_->scale(node) = b->localScale();
    }
  pose_->update();
}

Transform* ModelSkeleton::bone(int node) const {
  return node >= 0 && static_cast<size_t>(node) < bones_.size() ? bones_[static_cast<size_t>(node)].get() : nullptr;
}

Transform* ModelSkeleton::bone(std::string_view name) const {
  return pose_ ? bone(pose_->model().findNode(name)) : nullptr;
}

void ModelSkeleton::apply(const ModelPose& pose) {
  // Node indices only match within one model, so the two must be the same Model object, not merely
  // equal ones.
  if (!pose_ || &pose.model() != &pose_->model()) return;
  for (size_t i = 0; i < bones_.size(); ++i)
    if (Transform* b = bones_[i].get()) {
      const int node = static_cast<int>(i);
      b->setLocalPosition(pose.translation(node));
      b->setLocalRotation(pose.rotation(node));
      b->setLocalScale(pose.scale(node));
    }
  lateUpdate();
}

}  // namespace engine
