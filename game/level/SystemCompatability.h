#pragma once
// Chooses the engine's graphics quality from the device's memory on phones and tablets and
// records the tier under "Graphics". A scene button triggers it; desktops keep their level, and
// so does a device whose player chose a level in the settings (game/settings/Settings.h).
#include "engine/core/Engine.h"

namespace game {

class SystemCompatability : public engine::Component {
  KRV_COMPONENT(SystemCompatability)
 public:
  struct Tier {
    int qualityLevel;  ///< index into the engine's quality levels
    int graphics;      ///< the value written under "Graphics", 1..4
  };
  /// The tier for `memoryMB` of system memory. A boundary value (2500, 3600, 5600 MB) belongs to
  /// the tier below it: a device right at the line gets the lighter load.
  static Tier tierFor(int memoryMB);

  void BestGraphics();
};

}  // namespace game
