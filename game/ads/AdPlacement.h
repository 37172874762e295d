#pragma once
// Base of the components that tie an ad to a scene object or a button: each finds
// the ads manager once, when it is created, and asks before every request whether
// an ad may be shown at all.
#include "engine/core/Engine.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class AdPlacement : public engine::Component {
  KRV_COMPONENT(AdPlacement)
 protected:
  AdPlacement() = default;
  void awake() override;
  /// The manager was found and the device reports some network connection.
  bool mayShow() const;

  engine::Ref<AdsManagerApplovin> mediation;  ///< empty when the scene runs without the first scene
};

}  // namespace game
