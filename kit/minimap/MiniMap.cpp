/*
 * Rebuilds the blip list from scratch on each refresh, turning marker offsets on the ground plane
 * into the player's heading frame. Height plays no part in range or placement.
 */
#include "kit/minimap/MiniMap.h"

#include <cmath>

#include "kit/minimap/MiniMapMarkers.h"

namespace kit {

KRV_REGISTER(MiniMap, engine::Component)

void MiniMap::reflect(engine::TypeBuilder<MiniMap>& t) {
  t.field("player", &MiniMap::player)
      .field("radius", &MiniMap::radius)
      .field("mapSize", &MiniMap::mapSize);
}

void MiniMap::refresh() {
  // Cleared before the checks, so a missing player or unusable radius leaves an empty map, not
  // last frame's blips.
  blips_.clear();
  engine::Transform* p = player.get();
  auto* all = engine().findService<MiniMapMarkers>();
  if (!p || !all || !(radius > 0) || !std::isfinite(radius)) return;
  const engine::Vec3 centre = p->position();
  // Only the heading turns the map; looking up or down does not.
  const float yaw = p->eulerAngles().y;
  const float rad = yaw * engine::math::kDeg2Rad;
  // At yaw 90, forward is (1, 0): a marker 30 m along +x lands at (0, 50) with radius 60 and
  // mapSize 200.
  const engine::Vec2 forward{std::sin(rad), std::cos(rad)}, right{forward.y, -forward.x};
  const float scale = 0.5f * mapSize / radius;  // UI units per metre
  for (MiniMapMarker* m : all->all()) {
    engine::Vec3 at = m->transform().position();
    engine::Vec2 d{at.x - centre.x, at.z - centre.z};
    if (glm::dot(d, d) > radius * radius) continue;
    Blip b;
    b.marker = m;
    b.position = engine::Vec2{glm::dot(d, right), glm::dot(d, forward)} * scale;
    b.rotation = m->rotateWithObject ? engine::math::deltaAngle(yaw, m->transform().eulerAngles().y) : 0.f;
    b.size = m->size;
    b.color = m->color;
    blips_.push_back(std::move(b));
  }
}

}  // namespace kit
