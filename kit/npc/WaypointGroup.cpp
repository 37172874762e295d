/*
 * Resolves waypoint numbers to transforms and back, each lookup going through points(), which
 * settles the list on first use.
 */
#include "kit/npc/WaypointGroup.h"

#include "engine/core/Engine.h"

namespace kit {

KRV_REGISTER(WaypointGroup, engine::Component)

void WaypointGroup::reflect(engine::TypeBuilder<WaypointGroup>& t) { t.field("wayPoints", &WaypointGroup::wayPoints); }

const std::vector<engine::Ref<engine::Transform>>& WaypointGroup::points() const {
  if (!filled_) {
    // Set even when no children are found, so children added after the first lookup are not picked
    // up.
    filled_ = true;
    auto& list = const_cast<WaypointGroup*>(this)->wayPoints;
    if (list.empty())
      for (engine::Transform* child : transform().children()) list.emplace_back(child);
  }
  return wayPoints;
}

int WaypointGroup::count() const { return static_cast<int>(points().size()); }

engine::Transform* WaypointGroup::at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return points()[static_cast<size_t>(index)].get();
}

int WaypointGroup::indexOf(const engine::Transform* waypoint) const {
  // A lost slot reads as null too, so without this test a null waypoint would match it.
  if (!waypoint) return -1;
  for (int i = 0; i < count(); ++i)
    if (points()[static_cast<size_t>(i)].get() == waypoint) return i;
  return -1;
}

}  // namespace kit
