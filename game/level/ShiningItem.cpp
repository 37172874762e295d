#include "game/level/ShiningItem.h"

#include <algorithm>
#include <memory>

namespace game {

KRV_REGISTER(ShiningItem, engine::Component)

void ShiningItem::reflect(engine::TypeBuilder<ShiningItem>& t) {
  t.field("shiningTime", &ShiningItem::shiningTime)
      .field("width", &ShiningItem::width)
      .field("Max", &ShiningItem::Max)
      .field("Min", &ShiningItem::Min);
}

// Becoming active covers the start too: one sweep loop at a time (deactivation stops it).
void ShiningItem::onEnable() {
  sr = getComponent<engine::ui::Image>();
  if (!sr) {
    log("error: ShiningItem on " + gameObject().path() + " needs an Image on the same object");
    return;
  }
  if (!sr->material) {
    log("error: ShiningItem on " + gameObject().path() + ": the Image has no material to shine with");
    return;
  }
  startRoutine(Shine(), "Shine");
}

engine::Routine ShiningItem::Shine() {
  for (;;) {
    co_await engine::wait::realSeconds(0.1);
    engine::ui::Image* image = sr.get();
    if (!image || !image->material) co_return;
    // Held for the sweep: the image may be given another material meanwhile.
    const std::shared_ptr<engine::Material> held = image->material;
    engine::Material& material = *held;
    float t = 0.f;
    material.setFloat("_Width", width);
    while (t <= shiningTime) {
      t += static_cast<float>(engine().time().deltaTime);
      // A sweep of no length is at its end at once.
      const float share = shiningTime > 0.f ? std::min(1.f, t / shiningTime) : 1.f;
      material.setFloat("_TimeController", Min + (Max - Min) * share);
      co_await engine::wait::nextFrame();
    }
    material.setFloat("_Width", 0.f);
  }
}

}  // namespace game
