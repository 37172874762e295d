#include "game/player/InputControl.h"

namespace game {

KRV_REGISTER(InputControl, kit::InputRecord)

void InputControl::reflect(engine::TypeBuilder<InputControl>& t) {
  t.op("AutoShoot", &InputControl::AutoShoot).op("Ray_cross", &InputControl::Ray_cross);
}

float InputControl::AccelerateInput(float input) const { return input; }
void InputControl::Ray_cross() {}
void InputControl::AutoShoot() {}
engine::Routine InputControl::AutoFire() { co_return; }
void InputControl::start() {}
void InputControl::update() {}
engine::Vec2 InputControl::radialDeadZone(engine::Vec2 v) const { return v; }
void InputControl::dpad(float, float, bool&, bool&, bool&, bool&, bool&, bool&) {}

}  // namespace game
