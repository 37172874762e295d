#pragma once
// A waypoint group: the ordered points a patrol walks, end to end and back. The scene lists
// them in `wayPoints`; left empty, the group's own children are its waypoints, in child order.
// A waypoint destroyed while the level runs leaves an empty slot (at(i) is null there), so the
// numbers of the others never shift under a patrolling NPC.
#include <vector>

#include "engine/core/Component.h"

namespace kit {

class WaypointGroup : public engine::Component {
  KRV_COMPONENT(WaypointGroup)
 public:
  std::vector<engine::Ref<engine::Transform>> wayPoints;

  int count() const;
  /// The waypoint at zero-based `index`; null outside the list or where one was lost.
  engine::Transform* at(int index) const;
  /// Zero-based index of `waypoint`, -1 when it is not in the list.
  int indexOf(const engine::Transform* waypoint) const;

 private:
  // The children stand in for an empty list from the first question on, whichever of the group
  // and its NPCs wakes first.
  const std::vector<engine::Ref<engine::Transform>>& points() const;
  mutable bool filled_ = false;
};

}  // namespace kit
