#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AnimationCurve::sample(float time) const {
  if (keys.empty()) return 0;
  if (!(time > keys.front().time)) return keys.front().value;  // also catches NaN
  if (time >= keys.back().time) return keys.back().value;
  // First key strictly after `time`; the one before it starts the segment.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  if (interpolation == Interpolation::Step) return a.value;
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  return a.value + (b.value - a.value) * ((time - a.time) / span);
}

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw AnimError(where + ": " + what); }

float number(const Json& j, const std::string& where, const char* what) {
  if (!j.is_number()) fail(where, std::string(what) + " must be a number, got " + j.dump());
  double v = j.get<double>();
  if (!std::isfinite(v)) fail(where, std::string(what) + " must be finite");
  return static_cast<float>(v);
}

std::string text(const Json& obj, const char* key, const std::string& where, bool required) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) fail(where, std::string("missing \"") + key + "\"");
    return {};
  }
  if (!it->is_string()) fail(where, std::string("\"") + key + "\" must be a text, got " + it->dump());
  return it->get<std::string>();
}

AnimationCurve parseCurve(const Json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a curve must be an object");
  AnimationCurve c;
  c.path = text(j, "path", where, false);
  c.type = text(j, "type", where, true);
  c.field = text(j, "field", where, true);
  std::string axis = text(j, "axis", where, false);
  if (!axis.empty()) {
    static const char* names[] = {"x", "y", "z", "w"};
    auto it = std::find(std::begin(names), std::end(names), axis);
    if (it == std::end(names)) fail(where, "axis must be x, y, z or w, got \"" + axis + "\"");
    c.axis = static_cast<int>(it - std::begin(names));
  }
  std::string interp = text(j, "interpolation", where, false);
  if (interp.empty() || interp == "linear") c.interpolation = Interpolation::Linear;
  else if (interp == "step") c.interpolation = Interpolation::Step;
  else fail(where, "interpolation must be linear or step, got \"" + interp + "\"");

  auto keys = j.find("keys");
  if (keys == j.end() || !keys->is_array() || keys->empty()) fail(where, "\"keys\" must be a non-empty list of [time, value]");
  for (size_t i = 0; i < keys->size(); ++i) {
    const Json& k = (*keys)[i];
    std::string at = where + " key " + std::to_string(i);
    if (!k.is_array() || k.size() != 2) fail(at, "a key is [time, value], got " + k.dump());
    Keyframe key{number(k[0], at, "time"), number(k[1], at, "value")};
    if (key.time < 0) fail(at, "time must not be negative");
    if (!c.keys.empty() && key.time < c.keys.back().time) fail(at, "keys must be in time order");
    c.keys.push_back(key);
  }
  return c;
}

}  // namespace

AnimationClip AnimationClip::parse(const Json& json, const std::string& where) {
  if (!json.is_object()) fail(where, "a clip must be a JSON object");
  AnimationClip clip;
  auto curves = json.find("curves");
  if (curves != json.end()) {
    if (!curves->is_array()) fail(where, "\"curves\" must be a list");
    for (size_t i = 0; i < curves->size(); ++i)
      clip.curves.push_back(parseCurve((*curves)[i], where + " curve " + std::to_string(i)));
  }
  for (const AnimationCurve& c : clip.curves) clip.length = std::max(clip.length, c.keys.back().time);
  if (auto len = json.find("length"); len != json.end()) {
    clip.length = number(*len, where, "length");
    if (clip.length <= 0) fail(where, "length must be above 0 seconds");
  }
  return clip;
}

}  // namespace engine
