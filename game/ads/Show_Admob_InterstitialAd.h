#pragma once
// Shows an interstitial each time its object becomes active (one request per activation).
#include "game/ads/AdPlacement.h"

namespace game {

class Show_Admob_InterstitialAd : public AdPlacement {
  KRV_COMPONENT(Show_Admob_InterstitialAd)
 protected:
  void onEnable() override;
};

}  // namespace game
