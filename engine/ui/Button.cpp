#include "engine/ui/Button.h"

#include <exception>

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

namespace {
const char* argName(ArgKind k) { return k == ArgKind::Int ? "an integer" : k == ArgKind::Text ? "a text" : "no"; }
}  // namespace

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
  for (size_t i = 0; i < bindings.size(); ++i) run(bindings[i], i);
  return true;
}

void Button::run(const ButtonBinding& b, size_t index) {
  Log& log = engine().log();
  GameObject* target = b.target.get();
  const std::string what = "button " + gameObject().path() + ": binding " + std::to_string(index) + " (" +
                           (target ? target->path() : std::string("<no target>")) + " " +
                           (b.component.empty() ? std::string() : b.component + ".") + b.operation + "): ";
  if (!target) return log.error(what + "the target object is missing");

  Component* c = nullptr;
  if (!b.component.empty()) {
    const TypeInfo* type = TypeRegistry::instance().find(b.component);
    if (!type) return log.error(what + "no component type " + b.component);
    for (auto& comp : target->components())
      if (comp->type().isA(*type)) {
        c = comp.get();
        break;
      }
    if (!c) return log.error(what + "the target has no " + b.component);
  } else {
    for (auto& comp : target->components()) {
      const OpInfo* op = comp->type().findOp(b.operation);
      if (op && op->isPublic) {
        c = comp.get();
        break;
      }
    }
    if (!c) return log.error(what + "no component of the target has that operation");
  }

  const OpInfo* op = c->type().findOp(b.operation);
  if (!op || !op->isPublic) return log.error(what + "no such operation on " + c->type().name);
  if (b.argument.kind != ArgKind::None && op->arg != ArgKind::None && b.argument.kind != op->arg)
    return log.error(what + "the operation takes " + argName(op->arg) + " argument, the binding gives " +
                     argName(b.argument.kind));
  try {
    if (!engine().callOperation(*c, b.operation, b.argument, true)) log.error(what + "the call was refused");
  } catch (const std::exception& e) {
    // One failing handler must not stop the rest of the tap, nor the game.
    log.error(what + "failed: " + e.what());
  }
}

}  // namespace engine::ui
