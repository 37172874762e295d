#include "engine/anim/ClipBinding.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void ClipBinding::bind(std::shared_ptr<const AnimationClip> clip, GameObject& root, Log& log) {
  targets_.clear();
  clip_ = std::move(clip);
  if (!clip_) return;
  const std::string& clipName = clip_->path.empty() ? std::string("inline clip") : clip_->path;
  auto skip = [&](const AnimationCurve& c, const std::string& why) {
    log.error("animation " + clipName + " on " + root.path() + ": curve " + c.type + "." + c.field + " " + why);
  };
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
    Target* target = nullptr;
    for (Target& t : targets_)
      if (t.component.get() == component && t.field == field) target = &t;
    if (!target) {
      Target t;
      t.component = component;
      t.field = field;
      t.kind = field->kind;
      t.value = field->get(component);
      targets_.push_back(std::move(t));
      target = &targets_.back();
    }
    bool vectorish = target->kind == ValueKind::Vector || target->kind == ValueKind::Quaternion;
    bool numberish = target->kind == ValueKind::Float || target->kind == ValueKind::Int || target->kind == ValueKind::Bool;
    if (vectorish && (curve.axis < 0 || curve.axis >= static_cast<int>(target->value.size()))) {
      skip(curve, "needs an axis within the vector");
      continue;
    }
    if (numberish && curve.axis >= 0) {
      skip(curve, "has an axis but the field is a single value");
      continue;
    }
    if (!vectorish && !numberish) {
      skip(curve, "drives a field that is not a number or a vector");
      continue;
    }
    target->channels.push_back({&curve, curve.axis});
  }
  // Targets every curve of which was refused are dropped.
  std::erase_if(targets_, [](const Target& t) { return t.channels.empty(); });
}

void ClipBinding::apply(float seconds) {
  for (Target& t : targets_) {
    Component* c = t.component.get();
    if (!c) continue;  // the animated component was destroyed
    for (const Channel& ch : t.channels) {
      float v = ch.curve->sample(seconds);
      if (ch.axis >= 0) {
        t.value[static_cast<size_t>(ch.axis)] = v;
      } else if (t.kind == ValueKind::Int) {
        t.value = static_cast<int64_t>(std::lround(v));
      } else if (t.kind == ValueKind::Bool) {
        t.value = v > 0.5f;
      } else {
        t.value = v;
      }
    }
    try {
      t.field->set(c, t.value, context_);
    } catch (const FieldError&) {
      // The setter refused the value (it was shaped from the field's own value, so this is a
      // field that changed its mind): stop driving it rather than fail the frame every time.
      t.component = nullptr;
    }
  }
}

}  // namespace engine
