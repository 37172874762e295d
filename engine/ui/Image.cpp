/*
 * Registers an Image's scene fields and keeps the component listed in the engine's TapTargets from
 * onEnable to onDisable, with tapSlot_ as the handle for its removal.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/TapTargets.h"

namespace engine::ui {

KRV_REGISTER(Image, engine::Component)

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("material", &Image::material)
      .field("fillMethod", &Image::fillMethod)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("fillAmount", &Image::fillAmount_)
      .field("preserveAspect", &Image::preserveAspect)
      .field("raycastTarget", &Image::raycastTarget);
}

// Reflection binds the raw member, so a scene value can arrive without passing setFillAmount; that
// is why the read clamps as well. NaN reads as 0 and 1.7 as 1.
float Image::fillAmount() const { return std::isnan(fillAmount_) ? 0.f : math::clamp01(fillAmount_); }

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.f : math::clamp01(amount); }

// Listed whatever raycastTarget says: a scene may flip it at any time, the hit test reads it then.
void Image::onEnable() { engine().sharedValues<TapTargets>().add(*this, tapSlot_); }
void Image::onDisable() { engine().sharedValues<TapTargets>().remove(tapSlot_); }

}  // namespace engine::ui
