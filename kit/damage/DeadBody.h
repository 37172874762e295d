#pragma once
// The body that takes a dead character's place (on the root of a CharacterDamage's
// deadReplacement template). Games learn of it through a class-wide hook.
#include <functional>

#include "engine/core/Engine.h"
#include "kit/damage/HookList.h"

namespace kit {

class DeadBody : public engine::Component {
  KRV_COMPONENT(DeadBody)
 public:
  /// Runs once per body, when it comes into play (is created).
  using InPlayHook = std::function<void(DeadBody&)>;
  struct Shared {
    HookList<InPlayHook> onInPlay;
  };
  KRV_SHARED(DeadBody)

 protected:
  void awake() override;
};

}  // namespace kit
