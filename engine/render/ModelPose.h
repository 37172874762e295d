#pragma once
// A pose of a model's node tree: each node's local translation, rotation and scale, made from
// the model's clips (one, or several blended by weight), and what follows from it: each node's
// model-space matrix and the skin's joint matrices (the palette the renderer skins with).
//
//   pose.beginBlend();
//   pose.blend(model.clips[walk], t, 0.7f);
//   pose.blend(model.clips[run], t, 0.3f);
//   pose.endBlend();            // nodes no clip moved keep their rest values
//
// A MeshRenderer drawing the model with this pose (MeshRenderer::pose) is skinned by it, and its
// rigid parts sit on the posed nodes. Allocates only when made.
#include <memory>
#include <vector>

#include "engine/assets/Model.h"

namespace engine {

class ModelPose {
 public:
  explicit ModelPose(std::shared_ptr<const Model> model);

  const Model& model() const { return *model_; }
  const std::shared_ptr<const Model>& modelPtr() const { return model_; }

  /// Every node back to its rest values.
  void reset();
  /// Starts a blend: the next blend() calls add up, weighted.
  void beginBlend();
  /// Adds `clip` at `seconds` (clamped to its keys) with `weight` (0..1) to the blend.
  void blend(const ModelClip& clip, float seconds, float weight);
  /// Ends a blend: each node moved by the clips takes their weighted mean (filled up with its
  /// rest value where the weights add to less than 1), then the matrices are made.
  void endBlend();
  /// One clip alone at `seconds`.
  void play(const ModelClip& clip, float seconds);

  /// Local values of node `i`, to read or to set by hand (then call update()).
  Vec3& translation(int i) { return local_[static_cast<size_t>(i)].t; }
  Quat& rotation(int i) { return local_[static_cast<size_t>(i)].r; }
  Vec3& scale(int i) { return local_[static_cast<size_t>(i)].s; }
  const Vec3& translation(int i) const { return local_[static_cast<size_t>(i)].t; }
  const Quat& rotation(int i) const { return local_[static_cast<size_t>(i)].r; }
  const Vec3& scale(int i) const { return local_[static_cast<size_t>(i)].s; }
  /// Remakes the matrices from the local values.
  void update();

  /// Model space of node `i` in this pose.
  const Mat4& world(int i) const { return world_[static_cast<size_t>(i)]; }
  /// Per skin joint: its model-space matrix times its inverse bind matrix.
  const std::vector<Mat4>& palette() const { return palette_; }
  /// Where this pose puts vertex `v` of a skinned mesh (model space): the reference the GPU's
  /// skinning follows.
  Vec3 skin(const ModelVertex& v) const;

 private:
  struct Local {
    Vec3 t{0.f};
    Quat r{1.f, 0.f, 0.f, 0.f};
    Vec3 s{1.f};
  };
  struct Sum {
    Vec3 t{0.f};
    Vec4 r{0.f};
    Vec3 s{0.f};
    float wt = 0.f, wr = 0.f, ws = 0.f;
  };

  std::shared_ptr<const Model> model_;
  std::vector<Local> local_;
  std::vector<Sum> sum_;
  std::vector<Mat4> world_;
  std::vector<Mat4> palette_;
};

/// Value of `channel` at `seconds`: before the first key the first value, after the last the last.
Vec4 sampleChannel(const ModelChannel& channel, float seconds);

}  // namespace engine
