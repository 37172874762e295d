/*
 * Lets components use scene-assigned references that may be empty. A failed lookup is logged
 * through the owning component, with its type and field name, and the call then does nothing, so
 * one unassigned field does not stop a whole sequence. Chained calls report a fault once: entry
 * logs and returns null, and the helpers that take a GameObject pointer ignore that null.
 */
#include "game/flow/FlowSupport.h"

#include "engine/ui/Animation.h"

namespace game::flow {

void missing(const engine::Component& owner, const char* field) {
  owner.log("error: " + owner.type().name + ": " + field + " is not assigned");
}

void setActive(const engine::Component& owner, const engine::Ref<engine::GameObject>& object, bool on,
               const char* field) {
  if (engine::GameObject* go = object.get()) go->setActive(on);
  else missing(owner, field);
}

engine::GameObject* entry(const engine::Component& owner, const std::vector<engine::Ref<engine::GameObject>>& list,
                          int index, const char* field) {
  // The index may come from stored data, so both ends are tested before use: index 3 in a list of
  // 3 logs "has no entry 3 (it holds 3)".
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    owner.log("error: " + owner.type().name + ": " + field + " has no entry " + std::to_string(index) + " (it holds " +
              std::to_string(list.size()) + ")");
    return nullptr;
  }
  engine::GameObject* go = list[static_cast<size_t>(index)].get();
  if (!go) owner.log("error: " + owner.type().name + ": " + field + " entry " + std::to_string(index) + " is empty");
  return go;
}

void show(const engine::Ref<engine::ui::Text>& text, std::string_view value) {
  engine::ui::Text* t = text.get();
  // Comparing first leaves an unchanged text untouched, and assign reuses the string's capacity
  // when the new value fits.
  if (t && t->text != value) t->text.assign(value);
}

void setText(const engine::Component& owner, const engine::Ref<engine::ui::Text>& text, std::string value,
             const char* field) {
  if (engine::ui::Text* t = text.get()) t->setText(std::move(value));
  else missing(owner, field);
}

void setInteractable(const engine::Component& owner, engine::ui::Button* button, bool on, const char* field) {
  if (button) button->interactable = on;
  else owner.log("error: " + owner.type().name + ": " + field + " has no Button");
}

void setInteractable(const engine::Component& owner, engine::GameObject* object, bool on, const char* field) {
  // A GameObject without a Button passes null on to the overload above, which does the logging.
  if (object) setInteractable(owner, object->getComponent<engine::ui::Button>(), on, field);
}

void enableAnimation(const engine::Component& owner, engine::GameObject* object, bool on, const char* field) {
  if (!object) return;
  if (auto* anim = object->getComponent<engine::ui::Animation>()) anim->setEnabled(on);
  else owner.log("error: " + owner.type().name + ": " + field + " " + object->name() + " has no Animation");
}

}  // namespace game::flow
