/*
 * Turns the object by each frame's share of the rate: a 0.02 s frame gives 72 degrees.
 */
#include "game/level/rotateobj.h"

namespace game {

KRV_REGISTER(rotateobj, engine::Component)

void rotateobj::reflect(engine::TypeBuilder<rotateobj>&) {}

void rotateobj::update() {
  transform().rotate({kDegreesPerSecond * static_cast<float>(engine().time().deltaTime), 0.f, 0.f});
}

}  // namespace game
