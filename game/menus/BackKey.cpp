#include "game/menus/BackKey.h"

#include "engine/ads/AdScreen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

KRV_REGISTER(BackKey, engine::Component)

void BackKey::reflect(engine::TypeBuilder<BackKey>& t) {
  t.field("button", &BackKey::button).field("inputs", &BackKey::inputs);
}

namespace {

int sortingOrderOf(const engine::GameObject& go) {
  const auto* rt = go.getComponent<engine::ui::RectTransform>();
  const engine::ui::Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  return canvas ? canvas->sortingOrder : 0;
}

}  // namespace

bool BackKey::pressedNow() const {
  const engine::Input& in = engine().service<engine::Input>();
  for (const std::string& name : inputs)
    if (in.buttonDown(name)) return true;
  return false;
}

void BackKey::update() {
  Shared& sh = engine().sharedValues<Shared>();
  const uint64_t frame = engine().time().frame;
  if (sh.handledFrame == frame || !pressedNow()) return;
  sh.handledFrame = frame;
  // A full-screen ad covers the game: like a tap, the key does not reach the buttons under it.
  if (engine::ads::AdScreen::covered(engine())) return;
  // The first listener to see the press hands it to the topmost one; scene order is draw order.
  BackKey* top = nullptr;
  int topOrder = 0;
  for (BackKey* k : engine().findObjectsOfType<BackKey>()) {
    if (!k->isActiveAndEnabled() || !k->pressedNow()) continue;
    const int order = sortingOrderOf(k->gameObject());
    if (!top || order >= topOrder) {
      top = k;
      topOrder = order;
    }
  }
  if (top && top->button) top->button->click();
}

}  // namespace game
