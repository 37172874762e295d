#pragma once
// The one seeded generator of an engine run: the same seed gives the same game.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void reseed(uint64_t seed) { gen_.seed(seed); }
  /// Uniform in [0, 1].
  float value() { return std::uniform_real_distribution<float>(0.f, 1.f)(gen_); }
  /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
  }
  /// Uniform float in [a, b].
  float range(float a, float b) { return a + (b - a) * value(); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
