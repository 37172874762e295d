/*
 * Asks for an interstitial on activation if mayShow() agrees; this class adds no step for
 * deactivation.
 */
#include "game/ads/Show_Admob_InterstitialAd.h"

namespace game {

KRV_REGISTER(Show_Admob_InterstitialAd, AdPlacement)
void Show_Admob_InterstitialAd::reflect(engine::TypeBuilder<Show_Admob_InterstitialAd>&) {}

void Show_Admob_InterstitialAd::onEnable() {
  if (mayShow()) mediation->ShowInterstitial();
}

}  // namespace game
