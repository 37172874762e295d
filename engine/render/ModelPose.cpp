/*
 * Turns animation clips into node transforms and skinning matrices for one model. A blend runs in
 * a fixed order: beginBlend() clears the sums, blend() adds each clip by weight, and endBlend()
 * resolves them against the rest pose. The world matrices and palette keep the earlier pose until
 * endBlend() calls update(); play() does the whole sequence for one clip.
 */
#include "engine/render/ModelPose.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec4 sampleChannel(const ModelChannel& c, float seconds) {
  if (c.values.empty()) return Vec4(0.f);
  // The negated test also sends NaN to the first key.
  if (!(seconds > c.times.front())) return c.values.front();
  if (seconds >= c.times.back()) return c.values.back();
  // Times must ascend. With both ends handled above, `next` is at least 1 and below the key count,
  // so both keys exist. Keys at 1 and 3 s sampled at 1.5 s give t = 0.25.
  const auto next = static_cast<size_t>(std::upper_bound(c.times.begin(), c.times.end(), seconds) - c.times.begin());
  const size_t prev = next - 1;
  if (c.step) return c.values[prev];
  const float span = c.times[next] - c.times[prev];
  const float t = span > 0.f ? (seconds - c.times[prev]) / span : 0.f;
  const Vec4 &a = c.values[prev], &b = c.values[next];
  if (c.path != ChannelPath::Rotation) return a + (b - a) * t;
  // Channels store x, y, z, w, but the Quat constructor takes w first.
  const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), t);
  return Vec4(q.x, q.y, q.z, q.w);
}

ModelPose::ModelPose(std::shared_ptr<const Model> model) : model_(std::move(model)) {
  // The model must not be null, and its node count must not change later, as the arrays are sized
  // only here.
  const size_t n = model_->nodes.size();
  local_.resize(n);
  sum_.resize(n);
  world_.resize(n);
  palette_.resize(model_->skin.joints.size());
  reset();
}

void ModelPose::reset() {
  for (size_t i = 0; i < local_.size(); ++i) {
    const ModelNode& n = model_->nodes[i];
    local_[i] = Local{n.translation, n.rotation, n.scale};
  }
  update();
}

void ModelPose::beginBlend() { std::fill(sum_.begin(), sum_.end(), Sum{}); }

void ModelPose::blend(const ModelClip& clip, float seconds, float weight) {
  if (!(weight > 0.f)) return;
  for (const ModelChannel& c : clip.channels) {
    if (c.node < 0 || static_cast<size_t>(c.node) >= sum_.size()) continue;
    Sum& s = sum_[static_cast<size_t>(c.node)];
    const Vec4 v = sampleChannel(c, seconds);
    switch (c.path) {
      case ChannelPath::Translation:
        s.t += Vec3(v) * weight;
        s.wt += weight;
        break;
      case ChannelPath::Scale:
        s.s += Vec3(v) * weight;
        s.ws += weight;
        break;
      case ChannelPath::Rotation: {
        // q and -q are one rotation: add each on the side of what is summed already.
        const float side = glm::dot(s.r, v) < 0.f ? -1.f : 1.f;
        s.r += v * (side * weight);
        s.wr += weight;
        break;
      }
    }
  }
}

void ModelPose::endBlend() {
  for (size_t i = 0; i < local_.size(); ++i) {
    const Sum& s = sum_[i];
    const ModelNode& rest = model_->nodes[i];
    Local& l = local_[i];
    // Weight short of 1 is filled from the rest pose, and weight above 1 is divided out. Over a
    // rest x of 0, a clip at x = 4 gives 1 at weight 0.25; two such clips at weight 1 sum to 8 and
    // give 4.
    l.t = s.wt > 0.f ? (s.t + rest.translation * std::max(0.f, 1.f - s.wt)) / std::max(s.wt, 1.f) : rest.translation;
    l.s = s.ws > 0.f ? (s.s + rest.scale * std::max(0.f, 1.f - s.ws)) / std::max(s.ws, 1.f) : rest.scale;
    if (s.wr > 0.f) {
      Vec4 r = s.r;
      if (s.wr < 1.f) {
        const Vec4 q(rest.rotation.x, rest.rotation.y, rest.rotation.z, rest.rotation.w);
        r += q * ((glm::dot(r, q) < 0.f ? -1.f : 1.f) * (1.f - s.wr));
      }
      const float len = glm::length(r);
      // Normalising also cancels the total weight, so `wr` is not divided out. A channel without
      // keys adds a zero vector, which has no direction, and the rest rotation stands in.
      l.r = len > 1e-8f ? Quat(r.w / len, r.x / len, r.y / len, r.z / len) : rest.rotation;
    } else {
      l.r = rest.rotation;
    }
  }
  update();
}

void ModelPose::play(const ModelClip& clip, float seconds) {
  beginBlend();
  blend(clip, seconds, 1.f);
  endBlend();
}

void ModelPose::update() {
  for (size_t i = 0; i < local_.size(); ++i) {
    const Local& l = local_[i];
    const Mat4 m = glm::translate(Mat4(1.f), l.t) * glm::mat4_cast(l.r) * glm::scale(Mat4(1.f), l.s);
    const int parent = model_->nodes[i].parent;
    // Parents must come before their children in `nodes`, since this reads the parent's matrix
    // from the same pass.
    world_[i] = parent < 0 ? m : world_[static_cast<size_t>(parent)] * m;
  }
  // Each palette matrix takes a vertex from the bind pose into its joint's space, then to the
  // joint's current place.
  for (size_t j = 0; j < palette_.size(); ++j)
    palette_[j] = world_[static_cast<size_t>(model_->skin.joints[j])] * model_->skin.inverseBind[j];
}

Vec3 ModelPose::skin(const ModelVertex& v) const {
  Vec4 out(0.f);
  for (int k = 0; k < 4; ++k) {
    const float w = v.weights[k];
    const size_t j = v.joints[static_cast<size_t>(k)];
    // Skipped influences are not made up for: the weights used must sum to 1, or the point is
    // pulled towards the origin.
    if (w > 0.f && j < palette_.size()) out += (palette_[j] * Vec4(v.position, 1.f)) * w;
  }
  return Vec3(out);
}

}  // namespace engine
