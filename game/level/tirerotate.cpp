/*
 * Scales the vector from axis() by the frame's share of Tirespeed, so a subclass overrides only
 * the direction.
 */
#include "game/level/tirerotate.h"

namespace game {

KRV_REGISTER(tirerotate, engine::Component)

void tirerotate::reflect(engine::TypeBuilder<tirerotate>& t) { t.field("Tirespeed", &tirerotate::Tirespeed); }

void tirerotate::update() { transform().rotate(axis() * (Tirespeed * static_cast<float>(engine().time().deltaTime))); }

}  // namespace game
