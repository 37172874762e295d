#pragma once
// The one seeded generator of an engine run: the same seed gives the same game, on every
// platform. The standard fixes the generator's output bit for bit but leaves its
// distributions to each library, so the mapping to ranges is ours.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void reseed(uint64_t seed) { gen_.seed(seed); }

  /// Uniform in [0, 1): the top 24 bits of one draw, every value a float holds exactly.
  float value() { return static_cast<float>(gen_() >> 40) * 0x1.0p-24f; }
  /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const uint64_t offset = unbiasedBelow(span, [this] { return static_cast<uint64_t>(gen_()); });
    return static_cast<int>(minInclusive + static_cast<int64_t>(offset));
  }
  /// Uniform float from a to b (b itself only through rounding).
  float range(float a, float b) { return a + (b - a) * value(); }

  /// Uniform in [0, span) for span ≥ 1, without modulo bias: draws below 2^64 mod span are
  /// thrown away, so every remainder is left with the same number of draws.
  template <class Source>
  static uint64_t unbiasedBelow(uint64_t span, Source&& draw) {
    const uint64_t reject = (0 - span) % span;  // 2^64 mod span
    for (;;) {
      const uint64_t x = draw();
      if (x >= reject) return x % span;
    }
  }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine
