#pragma once
// FNV-1a, 64 bits: the stamp that ties a baked mesh to the geometry and settings it came from.
// Floats are hashed by their bits, so any change of input, however small, changes the stamp.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

class NavHash {
 public:
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  template <class T>
  void value(const T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes(b, sizeof(T));
  }
  uint64_t result() const { return h_; }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

}  // namespace engine
