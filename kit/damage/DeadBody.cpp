/*
 * Announces each new body by running the class-wide hooks from its awake.
 */
#include "kit/damage/DeadBody.h"

#include "engine/core/Engine.h"

namespace kit {

KRV_REGISTER(DeadBody, engine::Component)

void DeadBody::reflect(engine::TypeBuilder<DeadBody>&) {}

void DeadBody::awake() {
  shared().onInPlay.run(*this);
}

}  // namespace kit
