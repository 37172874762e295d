/*
 * Adds a small yaw to its object's local rotation on each update.
 */
#include "game/menus/Turntable.h"

#include <cmath>

namespace game {

KRV_REGISTER(Turntable, engine::Component)

void Turntable::reflect(engine::TypeBuilder<Turntable>& t) { t.field("degreesPerSecond", &Turntable::degreesPerSecond); }

void Turntable::update() {
  // A NaN or infinite rate would stay in the rotation, since each turn multiplies the last.
  if (!std::isfinite(degreesPerSecond)) return;
  const auto turn = static_cast<float>(degreesPerSecond * engine().time().unscaledDeltaTime);
  transform().setLocalRotation(transform().localRotation() * engine::math::angleAxis(turn, engine::Vec3(0.f, 1.f, 0.f)));
}

}  // namespace game
