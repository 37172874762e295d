#pragma once
// The markers that are on the map now, for every MiniMap of the run.
#include <vector>

#include "engine/core/Engine.h"

namespace kit {

class MiniMapMarker;

class MiniMapMarkers {
 public:
  explicit MiniMapMarkers(engine::Engine&) { markers_.reserve(64); }
  void add(MiniMapMarker& m);
  void remove(MiniMapMarker& m);
  const std::vector<MiniMapMarker*>& all() const { return markers_; }

 private:
  std::vector<MiniMapMarker*> markers_;
};

}  // namespace kit
