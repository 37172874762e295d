/*
 * Lets a component leave the list without a search: each entry points back at its owner's slot,
 * which must therefore stay at the same address while listed.
 */
#include "engine/ui/TapTargets.h"

namespace engine::ui {

void TapTargets::add(Component& c, size_t& slot) {
  if (slot != kNone) return;
  slot = entries_.size();
  entries_.push_back({&c, &slot});
}

void TapTargets::remove(size_t& slot) {
  if (slot == kNone || slot >= entries_.size()) return;
  if (slot + 1 != entries_.size()) {
    entries_[slot] = entries_.back();
    *entries_[slot].slot = slot;
  }
  entries_.pop_back();
  slot = kNone;
}

}  // namespace engine::ui
