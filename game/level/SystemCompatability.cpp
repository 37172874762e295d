#include "game/level/SystemCompatability.h"

#include "game/flow/ProgressKeys.h"
#include "game/settings/Settings.h"

namespace game {

KRV_REGISTER(SystemCompatability, engine::Component)

void SystemCompatability::reflect(engine::TypeBuilder<SystemCompatability>& t) {
  t.op("BestGraphics", &SystemCompatability::BestGraphics);
}

SystemCompatability::Tier SystemCompatability::tierFor(int memoryMB) {
  if (memoryMB <= 2500) return {0, 1};
  if (memoryMB <= 3600) return {1, 2};
  if (memoryMB <= 5600) return {2, 3};
  return {5, 4};  // the top tier goes straight to the highest level
}

void SystemCompatability::BestGraphics() {
  engine::Device& device = engine().device();
  if (device.deviceType() == engine::DeviceType::Desktop) return;
  const Tier tier = tierFor(device.systemMemoryMB());
  // A level the player chose in the settings stays; the tier is recorded all the same.
  const int chosen = Settings::of(engine()).get(Setting::QualityLevel);
  device.setQualityLevel(chosen == Settings::kAutomaticQuality ? tier.qualityLevel : chosen);
  engine().store().setInt(krv::flow::kGraphics, tier.graphics);
}

}  // namespace game
