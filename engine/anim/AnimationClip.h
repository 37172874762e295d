#pragma once
// A clip: keyframed curves that drive reflected fields of components by name.
//
//   { "length": 0.5,
//     "curves": [ { "path": "Gun", "type": "CameraAnglesAnim", "field": "angles", "axis": "x",
//                   "interpolation": "linear", "keys": [[0, 0], [0.1, -3], [0.5, 0]] } ] }
//
// `path` is relative to the animated object ("" is the object itself); `axis` (x, y, z, w)
// picks one component of a vector field and is left out for a number field.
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

struct Keyframe {
  float time = 0;   ///< seconds from the clip's start
  float value = 0;
};

struct AnimationCurve {
  std::string path;       ///< child path relative to the animated object; empty: the object itself
  std::string type;       ///< registered component type name
  std::string field;      ///< reflected field of that type
  int axis = -1;          ///< 0..3 for a vector component, -1 for a number field
  Interpolation interpolation = Interpolation::Linear;
  std::vector<Keyframe> keys;  ///< sorted by time, at least one

  /// The value at `time` seconds; before the first key the first value, after the last the last.
  float sample(float time) const;
};

class AnimationClip : public Asset {
 public:
  float length = 0;  ///< seconds; the last key's time unless the file says otherwise
  std::vector<AnimationCurve> curves;

  /// Reads a clip from JSON; `where` names the source in error messages. Throws AnimError.
  static AnimationClip parse(const Json& json, const std::string& where);
};

}  // namespace engine
