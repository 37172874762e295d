#pragma once
// The enabled instances of one component type in a run, for code that visits them every frame
// without walking the scene (renderers): the type adds itself in onEnable and removes itself in
// onDisable, which also runs before it is destroyed. Kept in the type's Shared values, so every
// run has its own. Removal moves the last entry into the gap: the order means nothing.
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class EnabledList {
 public:
  /// Where an instance sits in the list; one per instance, owned by it.
  struct Slot {
    size_t index = 0;
    bool listed = false;
  };

  void add(T& item, Slot& slot) {
    if (slot.listed) return;
    slot = {items_.size(), true};
    items_.push_back(&item);
    slots_.push_back(&slot);
  }
  void remove(T& item, Slot& slot) {
    if (!slot.listed) return;
    slot.listed = false;
    const size_t i = slot.index;
    if (i >= items_.size() || items_[i] != &item) return;
    items_[i] = items_.back();
    slots_[i] = slots_.back();
    slots_[i]->index = i;
    items_.pop_back();
    slots_.pop_back();
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
  std::vector<Slot*> slots_;  // same order as items_
};

}  // namespace engine
