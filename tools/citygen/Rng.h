#pragma once
// splitmix64: tiny, well mixed and identical everywhere (the standard library's distributions
// differ between libraries), so generated content is the same bytes on every machine.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace citygen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// 0 <= x < 1 from 24 random bits, exact in float.
  float unit() { return static_cast<float>(next() >> 40) * (1.f / 16777216.f); }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  bool chance(float p) { return unit() < p; }

  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(i)]);
  }

 private:
  uint64_t s_;
};

}  // namespace citygen
