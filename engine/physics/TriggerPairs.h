#pragma once
// Which colliders overlapped a trigger last frame, so that a pair reports its entry once: in
// the frame it starts to overlap, not while it stays overlapped. The physics world finds this
// frame's overlaps; this keeps the pairs from one frame to the next and tells both sides.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Collider;

class TriggerPairs {
 public:
  /// Starts this frame's list of overlaps.
  void beginFrame() { current_.clear(); }
  /// `a` and `b` overlap this frame (one of them a trigger); either order, repeats allowed.
  void overlap(Collider& a, Collider& b);
  /// Ends the frame: every pair overlapping now but not last frame tells both sides, the
  /// trigger's side first (pairs in the order of their colliders' ids). A side that an
  /// earlier handler disabled or destroyed is not told, nor told about.
  void reportEntries();
  /// A collider that left the world: its pairs are gone, so overlapping again is a new entry.
  void forget(uint64_t colliderId);

 private:
  struct Pair {
    uint64_t lo, hi;  // the two ids, lower first
    Collider* a;      // the collider with id lo
    Collider* b;
    bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
  };
  std::vector<Pair> overlapping_, current_;  // sorted
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entries_;  // held safely: handlers may destroy
};

}  // namespace engine
