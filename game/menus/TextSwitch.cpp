/*
 * Replaces the words of the Text on its own object; if there is no Text, it logs the object's path
 * and changes nothing.
 */
#include "game/menus/TextSwitch.h"

#include "engine/ui/Text.h"

namespace game {

KRV_REGISTER(TextSwitch, engine::Component)

void TextSwitch::reflect(engine::TypeBuilder<TextSwitch>& t) { t.op("Write", &TextSwitch::Write); }

void TextSwitch::Write(std::string words) {
  if (auto* text = getComponent<engine::ui::Text>()) text->setText(std::move(words));
  else log("error: TextSwitch: " + gameObject().path() + " has no Text");
}

}  // namespace game
