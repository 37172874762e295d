/*
 * Makes one copy of the template each time start() runs; an unset template is reported and nothing
 * is placed.
 */
#include "game/level/envinst.h"

#include "game/flow/FlowSupport.h"

namespace game {

KRV_REGISTER(envinst, engine::Component)

void envinst::reflect(engine::TypeBuilder<envinst>& t) { t.field("envtemplate", &envinst::envtemplate); }

void envinst::start() {
  if (!envtemplate) {
    flow::missing(*this, "envtemplate");
    return;
  }
  engine().instantiate(*envtemplate, engine::Vec3(0.f), engine::math::identity());
}

}  // namespace game
