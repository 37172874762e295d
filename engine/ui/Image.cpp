#include "engine/ui/Image.h"

#include <cmath>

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

float Image::fillAmount() const { return std::isnan(fillAmount_) ? 0.f : math::clamp01(fillAmount_); }

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.f : math::clamp01(amount); }

}  // namespace engine::ui
