#include "engine/anim/ClipBinding.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
/// A field's present value as the numbers its slot takes (a flag as 0 or 1).
void readNumbers(const Json& v, float* out, int width) {
  if (v.is_array()) {
    for (int i = 0; i < width && i < static_cast<int>(v.size()); ++i)
      if (v[static_cast<size_t>(i)].is_number()) out[i] = v[static_cast<size_t>(i)].get<float>();
  } else if (v.is_boolean()) {
    out[0] = v.get<bool>() ? 1.f : 0.f;
  } else if (v.is_number()) {
    out[0] = v.get<float>();
  }
}
}  // namespace

void ClipBinding::bind(std::shared_ptr<const AnimationClip> clip, GameObject& root, Log& log) {
  targets_.clear();
  channels_.clear();
  clip_ = std::move(clip);
  if (!clip_) return;
  const std::string& clipName = clip_->path.empty() ? std::string("inline clip") : clip_->path;
  auto skip = [&](const AnimationCurve& c, const std::string& why) {
    log.error("animation " + clipName + " on " + root.path() + ": curve " + c.type + "." + c.field + " " + why);
  };
  // Curves in clip order, each kept with the target it drives.
  std::vector<std::pair<size_t, Channel>> kept;
  for (const AnimationCurve& curve : clip_->curves) {
    Transform* at = curve.path.empty() ? &root.transform() : root.transform().find(curve.path);
    if (!at) {
      skip(curve, "has no object at \"" + curve.path + "\"");
      continue;
    }
    const TypeInfo* type = TypeRegistry::instance().find(curve.type);
    Component* component = type ? at->gameObject().getComponent(*type) : nullptr;
    if (!component) {
      skip(curve, "finds no " + curve.type + " on " + at->gameObject().path());
      continue;
    }
    const FieldInfo* field = component->type().findField(curve.field);
    if (!field || field->shared) {
      skip(curve, "names no field of " + curve.type);
      continue;
    }
    const bool vectorish = field->kind == ValueKind::Vector || field->kind == ValueKind::Quaternion;
    const bool numberish = field->kind == ValueKind::Float || field->kind == ValueKind::Int || field->kind == ValueKind::Bool;
    if (!vectorish && !numberish) {
      skip(curve, "drives a field that is not a number or a vector");
      continue;
    }
    if (field->width <= 0 || !field->slot) {
      skip(curve, "drives a field that clips cannot write");
      continue;
    }
    Channel ch{&curve, curve.width == 1 ? curve.axis : -1, false, 0};
    if (field->kind == ValueKind::Quaternion) {
      if (curve.width != 4) {
        skip(curve, "drives a rotation: its keys must be whole rotations [x, y, z, w]");
        continue;
      }
      if (curve.rotations.empty()) {
        skip(curve, "has a rotation key that is zero");
        continue;
      }
      ch.rotation = true;
    } else if (curve.width > 1) {
      if (curve.width != field->width) {
        skip(curve, "has keys of " + std::to_string(curve.width) + " numbers but the field takes " +
                        std::to_string(field->width));
        continue;
      }
    } else if (vectorish && (curve.axis < 0 || curve.axis >= field->width)) {
      skip(curve, "needs an axis within the vector");
      continue;
    } else if (numberish && curve.axis >= 0) {
      skip(curve, "has an axis but the field is a single value");
      continue;
    }
    size_t t = 0;
    while (t < targets_.size() && !(targets_[t].component.get() == component && targets_[t].field == field)) ++t;
    if (t == targets_.size()) {
      Target target;
      target.component = component;
      target.field = field;
      target.slot = field->slot(component);
      target.width = field->width;
      target.rotation = field->kind == ValueKind::Quaternion;
      readNumbers(field->get(component), target.values, field->width);
      targets_.push_back(target);
    }
    kept.emplace_back(t, ch);
  }
  // Channels grouped by target, each group in clip order (a later curve on the same number wins).
  for (size_t t = 0; t < targets_.size(); ++t) {
    targets_[t].firstChannel = static_cast<uint32_t>(channels_.size());
    for (auto& [owner, ch] : kept)
      if (owner == t) channels_.push_back(ch);
    targets_[t].channelCount = static_cast<uint32_t>(channels_.size()) - targets_[t].firstChannel;
  }
}

void ClipBinding::apply(float seconds, float weight) {
  if (!(weight > 0.f)) return;
  for (Target& t : targets_) {
    if (!t.slot.write) continue;
    if (!t.component) continue;  // the animated component was destroyed
    for (uint32_t i = 0; i < t.channelCount; ++i) {
      Channel& ch = channels_[t.firstChannel + i];
      if (ch.rotation) {
        const Quat q = ch.curve->sampleRotation(seconds, ch.hint);
        t.values[0] = q.x;
        t.values[1] = q.y;
        t.values[2] = q.z;
        t.values[3] = q.w;
      } else if (ch.axis >= 0) {
        ch.curve->sample(seconds, &t.values[ch.axis], ch.hint);
      } else {
        ch.curve->sample(seconds, t.values, ch.hint);
      }
    }
    float mixed[4];
    const float* out = t.values;
    if (weight < 1.f) {
      // Over what the field holds now (what a state faded out of wrote): a rotation along the
      // shorter way, anything else in a straight line. A field that cannot be read switches
      // half way.
      if (!t.slot.read) {
        if (weight < 0.5f) continue;
      } else {
        t.slot.read(t.slot.place, mixed);
        float side = 1.f;
        if (t.rotation && mixed[0] * t.values[0] + mixed[1] * t.values[1] + mixed[2] * t.values[2] + mixed[3] * t.values[3] < 0.f)
          side = -1.f;
        for (int i = 0; i < t.width; ++i) mixed[i] += (side * t.values[i] - mixed[i]) * weight;
        out = mixed;  // a rotation is made whole again by the field's setter
      }
    }
    // A value the field refuses (out of its range, not finite): stop driving it rather than
    // fail the frame every time.
    if (!t.slot.write(t.slot.place, out)) t.slot.write = nullptr;
  }
}

}  // namespace engine
