#pragma once
// The HUD mini-map: every frame, after the world has moved, it lists the enabled markers
// within `radius` of the player and where they sit on the map. The map turns with the
// player: up is where the player faces, right is the player's right. The window host draws
// the list; the simulation reads it.
#include <vector>

#include "engine/core/Engine.h"
#include "kit/minimap/MiniMapMarker.h"

namespace kit {

class MiniMap : public engine::Component {
  KRV_COMPONENT(MiniMap)
 public:
  struct Blip {
    engine::Ref<MiniMapMarker> marker;  ///< empty once the marker is destroyed
    engine::Vec2 position{0.f};         ///< UI units from the map's centre; +y is the player's heading
    float rotation = 0;                 ///< degrees clockwise on the map (0 unless the marker turns)
    float size = 0;                     ///< UI units
    engine::Vec4 color{1.f};            ///< RGBA, 0..1
  };

  engine::Ref<engine::Transform> player;  ///< whose surroundings the map shows
  float radius = 60.f;                    ///< metres from the player to the map's rim
  float mapSize = 200.f;                  ///< UI units across the map

  /// This frame's markers on the map, in no particular order.
  const std::vector<Blip>& blips() const { return blips_; }
  /// Recomputes the list now (the engine calls it every frame).
  void refresh();

 protected:
  void awake() override { blips_.reserve(64); }
  void lateUpdate() override { refresh(); }

 private:
  std::vector<Blip> blips_;
};

}  // namespace kit
