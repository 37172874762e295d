#pragma once
// Easing curves for tweens: the fraction of the way travelled at a fraction of the time.
// All start at 0 and end at 1; back, elastic and spring overshoot on the way.
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  Spring,  ///< overshoots and settles, as a released spring
};

/// The eased fraction at `t` (clamped to 0..1).
float ease(Ease e, float t);
/// By name as data writes it: "linear", "inQuad", "outBounce", "spring", ...
bool easeFromName(std::string_view name, Ease& out);
std::string_view easeName(Ease e);

}  // namespace engine
