#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/ui/ClickSound.h"
#include "engine/ui/TapTargets.h"

namespace engine::ui {

KRV_REGISTER(Button, engine::Component)

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick).field("pressed", &Button::pressed);
}

void Button::onEnable() { engine().sharedValues<TapTargets>().add(*this, tapSlot_); }
void Button::onDisable() {
  engine().sharedValues<TapTargets>().remove(tapSlot_);
  pressed = false;  // a finger on it no longer holds it down
}

bool Button::click() {
  if (!gameObject().activeInHierarchy() || !enabled() || !interactable) return false;
  if (clicking_) {
    engine().log().error("button " + gameObject().path() + ": clicked again while its bindings run; ignored");
    return false;
  }
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{clicking_ = true};
  // The click sounds first: a binding may hide the panel the button is on.
  if (ClickSound* sound = ClickSound::above(gameObject())) sound->play();
  // A binding may edit this list (or another button's); run the list as it was when tapped.
  const std::vector<ButtonBinding> bindings = onClick;
  runBindings(engine(), bindings, "button " + gameObject().path());
  return true;
}

}  // namespace engine::ui
