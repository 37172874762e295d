#pragma once
// Shows the banner while its object is active.
#include "game/ads/AdPlacement.h"

namespace game {

class BannerAdz : public AdPlacement {
  KRV_COMPONENT(BannerAdz)
 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
