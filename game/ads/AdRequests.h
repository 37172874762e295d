#pragma once
// How the game's screens and buttons ask the ads manager for an ad: only when the manager was
// found and the device reports a connection, and for a rewarded video with a reward that is
// never lost, even when the asking screen has gone with its scene by the time it is earned.
#include <functional>

#include "engine/core/Engine.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

/// The manager was found and the device reports some network connection: an ad may be asked for.
bool mayShowAds(const engine::Ref<AdsManagerApplovin>& mediation, engine::Engine& engine);

/// Asks for a rewarded video when an ad may be shown; returns whether it asked. When the reward
/// is earned, `reward` runs on `owner`; when `owner` is gone by then, `whenGone` runs instead
/// with the engine, so coins and unlocks are still paid (only the display update is lost).
template <class C>
bool requestRewardedVideo(C& owner, const engine::Ref<AdsManagerApplovin>& mediation, void (C::*reward)(),
                          std::function<void(engine::Engine&)> whenGone) {
  engine::Engine& eng = owner.engine();
  if (!mayShowAds(mediation, eng)) return false;
  mediation->ShowRewardedVideo([self = engine::Ref<C>(&owner), e = &eng, reward, gone = std::move(whenGone)] {
    if (C* c = self.get()) (c->*reward)();
    else if (gone) gone(*e);
  });
  return true;
}

}  // namespace game
