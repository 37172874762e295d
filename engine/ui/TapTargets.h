#pragma once
// The UI components that can take a tap right now: enabled raycast-target Images and enabled
// Buttons on objects active in the hierarchy. They list themselves when they become active
// and leave when they stop, so the hit test looks at them and at nothing else of the scene.
// Kept per engine run (Engine::sharedValues).
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {

class TapTargets {
 public:
  /// Where a component stands in the list; kNone while it is not listed.
  static constexpr size_t kNone = static_cast<size_t>(-1);

  TapTargets() { entries_.reserve(64); }
  void add(Component& c, size_t& slot);
  void remove(size_t& slot);

  size_t size() const { return entries_.size(); }
  /// No particular order (removal moves the last one into the gap).
  Component& operator[](size_t i) const { return *entries_[i].component; }

 private:
  struct Entry {
    Component* component;
    size_t* slot;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine::ui
