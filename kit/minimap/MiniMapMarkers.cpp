/*
 * Keeps non-owning marker pointers, each at most once; removing an absent marker does nothing.
 */
#include "kit/minimap/MiniMapMarkers.h"

#include <algorithm>

namespace kit {

void MiniMapMarkers::add(MiniMapMarker& m) {
  if (std::find(markers_.begin(), markers_.end(), &m) == markers_.end()) markers_.push_back(&m);
}

void MiniMapMarkers::remove(MiniMapMarker& m) { std::erase(markers_, &m); }

}  // namespace kit
