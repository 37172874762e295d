/*
 * Swaps the on-foot HUD out while enabled and back in when disabled, and rewrites the speed text
 * when the rounded figure changes.
 */
#include "game/player/VehicleHud.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "game/flow/FlowSupport.h"
#include "kit/vehicle/Vehicle.h"

namespace game {

KRV_REGISTER(VehicleHud, engine::Component)

void VehicleHud::reflect(engine::TypeBuilder<VehicleHud>& t) {
  t.field("vehicle", &VehicleHud::vehicle)
      .field("onFootHud", &VehicleHud::onFootHud)
      .field("speedText", &VehicleHud::speedText);
}

void VehicleHud::onEnable() {
  for (const auto& o : onFootHud)
    if (o) o->setActive(false);
  // No speed is negative after abs, so -1 forces the text to be written on the next update.
  shown_ = -1;
}

void VehicleHud::onDisable() {
  for (const auto& o : onFootHud)
    if (o) o->setActive(true);
}

void VehicleHud::update() {
  if (!vehicle || !speedText) return;
  // Metres per second to km/h, with reversing shown as positive: -11.7 gives 42.12, shown as 42.
  const float kmh = std::abs(vehicle->speed) * 3.6f;
  const int value = std::isfinite(kmh) ? static_cast<int>(std::lround(kmh)) : 0;
  if (value == shown_) return;
  shown_ = value;
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%d km/h", value);
  flow::show(speedText, std::string_view(text, static_cast<size_t>(n > 0 && n < int(sizeof text) ? n : 0)));
}

}  // namespace game
