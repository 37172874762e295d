/*
 * Turns clip JSON into keyframed curves and samples those curves at a given time. Parsing
 * establishes what the samplers index by: at least one key, times in order and the same number of
 * values in every key; input that breaks this throws an AnimError naming the place. Curves with
 * four numbers per key also get unit quaternions and arcs worked out at load, which sampleRotation
 * then reuses. Sampling changes only the caller's hint, not the curve, so users of one shared clip
 * can each keep their own hints.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool AnimationCurve::segment(float time, uint32_t& hint, uint32_t& key, float& u) const {
  const uint32_t n = static_cast<uint32_t>(times.size());
  // A curve with one key always ends in this test or the next, so the code below can count on a
  // key after the one it finds.
  if (!(time > times.front())) {  // also catches NaN
    key = 0;
    return false;
  }
  if (time >= times.back()) {
    key = n - 1;
    return false;
  }
  // The key before the first one strictly after `time` starts the segment.
  uint32_t a = hint;
  if (!(a + 1 < n && times[a] <= time && time < times[a + 1])) {
    // With times 0, 0.2, 0.2, 0.5 and time 0.2, upper_bound points at index 3, so the segment
    // starts at index 2, the later of the equal keys. The segment found therefore has a length
    // above 0, and the division below cannot be by zero.
    a = static_cast<uint32_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    hint = a;
  }
  key = a;
  u = (time - times[a]) / (times[a + 1] - times[a]);
  return true;
}

void AnimationCurve::sample(float time, float* out, uint32_t& hint) const {
  const size_t w = static_cast<size_t>(width);
  uint32_t k = 0;
  float u = 0;
  // segment has to run first even for step curves, because it sets k; outside the keys it returns
  // false and k is the nearest end key.
  if (!segment(time, hint, k, u) || interpolation == Interpolation::Step) {
    for (size_t i = 0; i < w; ++i) out[i] = values[k * w + i];
    return;
  }
  const float* a = &values[k * w];
  const float* b = a + w;
  for (size_t i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
}

Quat AnimationCurve::sampleRotation(float time, uint32_t& hint) const {
  uint32_t k = 0;
  float u = 0;
  if (!segment(time, hint, k, u) || interpolation == Interpolation::Step) return rotations[k];
  const Quat& a = rotations[k];
  const Quat& b = rotations[k + 1];
  const Arc& arc = arcs[k];
  if (arc.inverseSine == 0.f) return glm::normalize(a * (1.f - u) + b * u);  // too close to tell apart
  // Slerp weights: for an arc of 90 degrees and u = 0.5 both are sin(45°) / sin(90°), about 0.707.
  // Unit keys give a unit result, so this needs no normalising.
  return a * (std::sin((1.f - u) * arc.angle) * arc.inverseSine) + b * (std::sin(u * arc.angle) * arc.inverseSine);
}

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw AnimError(where + ": " + what); }

float number(const Json& j, const std::string& where, const char* what) {
  if (!j.is_number()) fail(where, std::string(what) + " must be a number, got " + j.dump());
  double v = j.get<double>();
  if (!std::isfinite(v)) fail(where, std::string(what) + " must be finite");
  return static_cast<float>(v);
}

// A missing optional key reads as an empty text, which callers take as the default. `required`
// only asks that the key is there; an empty text still passes.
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
    float time = number(k[0], at, "time");
    if (time < 0) fail(at, "time must not be negative");
    // Equal times are allowed and make a jump: after [0.2, 1], a key [0.2, 5] changes the value
    // from 1 to 5 at 0.2 seconds.
    if (!c.times.empty() && time < c.times.back()) fail(at, "keys must be in time order");
    const Json& v = k[1];
    int width = v.is_array() ? static_cast<int>(v.size()) : 1;
    if (v.is_array() && (width < 2 || width > 4)) fail(at, "a value is a number or a list of 2 to 4 numbers, got " + v.dump());
    if (i == 0) c.width = width;
    else if (width != c.width) fail(at, "every key of a curve has the same number of values");
    if (c.axis >= 0 && width > 1) fail(at, "a curve with an axis drives one number: its values are numbers");
    c.times.push_back(time);
    if (v.is_array())
      for (const Json& e : v) c.values.push_back(number(e, at, "value"));
    else
      c.values.push_back(number(v, at, "value"));
  }
  // Four numbers may drive a vector or a rotation, and the field's type is not known here, so
  // `values` keeps the raw numbers beside the prepared rotations.
  if (c.width == 4) {
    // Ready to drive a rotation: unit keys, each on the side of the one before, arcs worked out.
    for (size_t i = 0; i < c.times.size(); ++i) {
      const float* q = &c.values[i * 4];
      // Keys are stored x, y, z, w, but the constructor takes w first.
      Quat r(q[3], q[0], q[1], q[2]);
      const float len = glm::length(r);
      if (!(len > 1e-6f) || !std::isfinite(len)) {
        // A key too short to normalise is no error: both lists are emptied together, and the curve
        // can still be sampled as four plain numbers.
        c.rotations.clear();
        c.arcs.clear();
        break;
      }
      r /= len;
      if (!c.rotations.empty()) {
        // q and -q are the same rotation. Flipping keeps the dot product at 0 or above, so an arc
        // is at most 90 degrees and its sine comes near 0 only for keys that almost match.
        if (glm::dot(c.rotations.back(), r) < 0.f) r = -r;
        // Rounding can push the dot product of two unit keys just above 1, where acos would give
        // NaN.
        const float angle = std::acos(std::clamp(glm::dot(c.rotations.back(), r), -1.f, 1.f));
        // Keys [0, 0, 0, 1] and [0, 0.259, 0, 0.966] have a dot product of 0.966, so the angle is
        // about 0.262 and the inverse sine about 3.86.
        c.arcs.push_back({angle, angle > 1e-3f ? 1.f / std::sin(angle) : 0.f});
      }
      c.rotations.push_back(r);
    }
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
  // Times are in order, so each curve's last key is its latest; a clip without curves stays at
  // length 0.
  for (const AnimationCurve& c : clip.curves) clip.length = std::max(clip.length, c.times.back());
  if (auto len = json.find("length"); len != json.end()) {
    // A length in the file replaces the one from the keys, whether shorter or longer. Only this
    // one must be above 0: a clip whose keys all lie at time 0 keeps length 0.
    clip.length = number(*len, where, "length");
    if (clip.length <= 0) fail(where, "length must be above 0 seconds");
  }
  return clip;
}

}  // namespace engine
