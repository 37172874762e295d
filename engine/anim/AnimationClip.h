#pragma once
// A clip: keyframed curves that drive reflected fields of components by name.
//
//   { "length": 0.5,
//     "curves": [ { "path": "Gun", "type": "CameraAnglesAnim", "field": "angles", "axis": "x",
//                   "interpolation": "linear", "keys": [[0, 0], [0.1, -3], [0.5, 0]] },
//                 { "path": "Hips/Spine", "type": "Transform", "field": "localRotation",
//                   "keys": [[0, [0, 0, 0, 1]], [0.5, [0, 0.259, 0, 0.966]]] } ] }
//
// `path` is relative to the animated object ("" is the object itself). A key is [time, value]:
// a number drives a number field, or with `axis` (x, y, z, w) one component of a vector field;
// a list of 2 to 4 numbers drives a whole vector field of that size, and a list of 4 a rotation
// field as a quaternion [x, y, z, w], turned along the shorter arc between keys (slerp).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

/// A controller or clip file that cannot be used; the message names the file and the place.
class AnimError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Interpolation { Linear, Step };

struct AnimationCurve {
  std::string path;       ///< child path relative to the animated object; empty: the object itself
  std::string type;       ///< registered component type name
  std::string field;      ///< reflected field of that type
  int axis = -1;          ///< 0..3 for one component of a vector, -1 for the whole value
  Interpolation interpolation = Interpolation::Linear;
  int width = 1;              ///< numbers per key: 1, or 2..4 for a whole vector or rotation
  std::vector<float> times;   ///< seconds from the clip's start, in order, at least one
  std::vector<float> values;  ///< `width` numbers per key

  /// The keys as rotations, for a curve of width 4 that drives a rotation: unit quaternions,
  /// each on the same side as the one before (so that turning between them takes the shorter
  /// arc), with the arc of each segment worked out once. Empty when a key is a zero quaternion.
  struct Arc {
    float angle = 0;        ///< radians between the segment's two keys
    float inverseSine = 0;  ///< 1 / sin(angle); 0 for keys too close to divide by
  };
  std::vector<Quat> rotations;
  std::vector<Arc> arcs;  ///< one per segment: arcs[i] joins rotations[i] and rotations[i + 1]

  /// The values at `time` into out[0..width): before the first key the first, after the last
  /// the last. `hint` remembers the segment found last (start it at 0); the answer is the same
  /// whatever it holds, it only makes the next look-up at a nearby time cheap.
  void sample(float time, float* out, uint32_t& hint) const;
  /// The rotation at `time` (needs `rotations`), turned along the arc between keys.
  Quat sampleRotation(float time, uint32_t& hint) const;

 private:
  /// The key that starts the segment holding `time`, and how far through it is (0..1);
  /// false when `time` lies on or before the first key or after the last (key is then that key).
  bool segment(float time, uint32_t& hint, uint32_t& key, float& u) const;
};

class AnimationClip : public Asset {
 public:
  float length = 0;  ///< seconds; the last key's time unless the file says otherwise
  std::vector<AnimationCurve> curves;

  /// Reads a clip from JSON; `where` names the source in error messages. Throws AnimError.
  static AnimationClip parse(const Json& json, const std::string& where);
};

}  // namespace engine
