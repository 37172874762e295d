/*
 * Turns each frame's overlaps into one-off entry events by comparing them with the previous
 * frame's. The caller runs beginFrame(), then overlap() for each pair, then reportEntries(), which
 * makes the current list the previous one.
 */
#include "engine/physics/TriggerPairs.h"

#include <algorithm>

#include "engine/physics/Collider.h"

namespace engine {

void TriggerPairs::overlap(Collider& x, Collider& y) {
  Collider* a = x.id() < y.id() ? &x : &y;
  Collider* b = a == &x ? &y : &x;
  current_.push_back({a->id(), b->id(), a, b});
}

void TriggerPairs::reportEntries() {
  std::sort(current_.begin(), current_.end());
  current_.erase(std::unique(current_.begin(), current_.end()), current_.end());
  entries_.clear();
  // Both lists are sorted by id pair, so `prev` only moves forward and one pass finds the new
  // pairs.
  for (auto it = current_.begin(), prev = overlapping_.begin(); it != current_.end(); ++it) {
    while (prev != overlapping_.end() && *prev < *it) ++prev;
    if (prev != overlapping_.end() && *prev == *it) continue;
    // When both are triggers, the lower id goes first.
    bool aFirst = it->a->isTrigger || !it->b->isTrigger;
    entries_.emplace_back(aFirst ? it->a : it->b, aFirst ? it->b : it->a);
  }
  // Swapped before the handlers run, so a forget() made during one edits the list the next frame
  // is compared with.
  overlapping_.swap(current_);
  // Handlers may disable or destroy colliders; each side is asked only while both are still here.
  for (auto& [first, second] : entries_) {
    if (!first || !second || !first->registered() || !second->registered()) continue;
    first->sendTriggerEnter(*second);
    if (first && second && second->registered()) second->sendTriggerEnter(*first);
  }
  entries_.clear();
}

void TriggerPairs::forget(uint64_t id) {
  overlapping_.erase(std::remove_if(overlapping_.begin(), overlapping_.end(),
                                    [id](const Pair& p) { return p.lo == id || p.hi == id; }),
                     overlapping_.end());
}

}  // namespace engine
