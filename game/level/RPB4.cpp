#include "game/level/RPB4.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

KRV_REGISTER(RPB4, engine::Component)

void RPB4::reflect(engine::TypeBuilder<RPB4>& t) {
  t.field("LoadingBar", &RPB4::LoadingBar)
      .field("TextIndicator", &RPB4::TextIndicator)
      .field("TextLoading", &RPB4::TextLoading)
      .field("currentAmount", &RPB4::currentAmount)
      .field("speed", &RPB4::speed);
}

// A panel shown again (a second wait) starts its bar from empty, not at "Done".
void RPB4::onEnable() { currentAmount = 0.f; }

void RPB4::update() {
  engine::ui::Text* indicator = TextIndicator ? TextIndicator->getComponent<engine::ui::Text>() : nullptr;
  if (currentAmount < 100.f) {
    // The percentage is that of the frame's start: a bar that passes 100 in this frame still
    // reads 99% and says "Done" from the next frame on.
    const int whole = std::isfinite(currentAmount) ? static_cast<int>(currentAmount) : 0;
    const float step = speed * static_cast<float>(engine().time().deltaTime);
    if (std::isfinite(step)) currentAmount += step;
    if (indicator) {
      const int n = std::snprintf(shown_, sizeof shown_, "%d%%", whole);
      const std::string_view text(shown_, static_cast<size_t>(n > 0 ? n : 0));
      if (indicator->text != text) indicator->text.assign(text);
    }
    if (TextLoading) TextLoading->setActive(true);
  } else {
    if (TextLoading) TextLoading->setActive(false);
    if (indicator && indicator->text != "Done") indicator->text = "Done";
  }
  if (auto* bar = LoadingBar ? LoadingBar->getComponent<engine::ui::Image>() : nullptr)
    bar->setFillAmount(currentAmount / 100.f);
}

}  // namespace game
