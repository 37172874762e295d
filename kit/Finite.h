#pragma once
// Scene data and other components may hand the kit any number: NaN or infinity stands for
// "no value" wherever the kit reads one.
#include <cmath>

namespace kit {

inline float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace kit
