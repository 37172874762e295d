/*
 * Turns a fraction of time into a fraction of distance with one formula per curve, and converts
 * between curves and their names. ease() cleans its input and settles both ends before the switch,
 * so the formulas only see values strictly between 0 and 1. The bounce curves share outBounce, and
 * both name lookups walk the same table.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;          // overshoot of the back eases (about 10 %)
// Each half of an in-out curve is drawn at half size, which would halve the overshoot; the larger
// factor keeps it near 10 % of the whole distance.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness that meet at 1, since n equals d * d. Each later one is
// shifted and lifted: t = 0.5 falls in the second and gives 0.015625 + 0.75 = 0.765625.
float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Needs a row for each ease: one without a row cannot be found by name and easeName would call it
// "linear".
constexpr std::pair<std::string_view, Ease> kNames[] = {
    {"linear", Ease::Linear},         {"inQuad", Ease::InQuad},         {"outQuad", Ease::OutQuad},
    {"inOutQuad", Ease::InOutQuad},   {"inCubic", Ease::InCubic},       {"outCubic", Ease::OutCubic},
    {"inOutCubic", Ease::InOutCubic}, {"inBack", Ease::InBack},         {"outBack", Ease::OutBack},
    {"inOutBack", Ease::InOutBack},   {"inElastic", Ease::InElastic},   {"outElastic", Ease::OutElastic},
    {"inOutElastic", Ease::InOutElastic}, {"inBounce", Ease::InBounce}, {"outBounce", Ease::OutBounce},
    {"inOutBounce", Ease::InOutBounce},   {"spring", Ease::Spring},
};

}  // namespace

float ease(Ease e, float t) {
  // NaN would pass through clamp, so a non-finite time counts as the end.
  t = std::isfinite(t) ? std::clamp(t, 0.f, 1.f) : 1.f;
  if (t == 0.f || t == 1.f) return t;  // exact ends, whatever rounding the curves have
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    // Negative until t is about 0.63, which is the pull backwards: t = 0.5 gives about -0.088.
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    // The sine repeats every 0.3 of the time while its envelope doubles every 0.1.
    case Ease::InElastic: {
      constexpr float c = 2 * kPi / 3;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    case Ease::OutElastic: {
      constexpr float c = 2 * kPi / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
      constexpr float c = 2 * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    // The "in" form is the "out" form run backwards and upside down.
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    case Ease::Spring:
      // A sine whose frequency rises with time under an envelope that dies out by the end,
      // on top of the straight path: it overshoots, swings back and settles on 1.
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
  }
  return t;
}

// Matches the exact spelling, case included; `out` is left untouched when the name is unknown.
bool easeFromName(std::string_view name, Ease& out) {
  for (auto& [n, e] : kNames)
    if (n == name) {
      out = e;
      return true;
    }
  return false;
}

std::string_view easeName(Ease e) {
  for (auto& [n, x] : kNames)
    if (x == e) return n;
  return "linear";
}

}  // namespace engine
