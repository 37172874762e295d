#include "kit/damage/DeadBody.h"

#include "engine/core/Engine.h"

namespace kit {

KRV_REGISTER(DeadBody, engine::Component)

void DeadBody::reflect(engine::TypeBuilder<DeadBody>&) {}

void DeadBody::awake() {
  const std::vector<InPlayHook> hooks = shared().onInPlay;
  for (const InPlayHook& h : hooks) h(*this);
}

}  // namespace kit
