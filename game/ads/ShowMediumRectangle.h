#pragma once
// Shows the medium rectangle while its object is active.
#include "game/ads/AdPlacement.h"

namespace game {

class ShowMediumRectangle : public AdPlacement {
  KRV_COMPONENT(ShowMediumRectangle)
 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
