/*
 * Keeps the run's marker list in step with the enabled state: enabling adds the marker, disabling
 * removes it.
 */
#include "kit/minimap/MiniMapMarker.h"

#include "kit/minimap/MiniMapMarkers.h"

namespace kit {

KRV_REGISTER(MiniMapMarker, engine::Component)

void MiniMapMarker::reflect(engine::TypeBuilder<MiniMapMarker>& t) {
  t.field("sprite", &MiniMapMarker::sprite)
      .field("icon", &MiniMapMarker::icon)
      .field("color", &MiniMapMarker::color)
      .field("size", &MiniMapMarker::size)
      .field("rotateWithObject", &MiniMapMarker::rotateWithObject);
}

void MiniMapMarker::onEnable() { engine().service<MiniMapMarkers>().add(*this); }

// Disabling, deactivating and destroying all pass through here.
void MiniMapMarker::onDisable() {
  // The list holds raw pointers, so a marker must leave it before it is destroyed. Without a list
  // there is nothing to undo.
  if (auto* all = engine().findService<MiniMapMarkers>()) all->remove(*this);
}

}  // namespace kit
