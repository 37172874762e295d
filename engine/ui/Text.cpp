/*
 * Registers the Text component and binds its fields and setText() to the names by which reflection
 * reaches them, so renaming a string here affects data that uses it.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

KRV_REGISTER(Text, engine::Component)

void Text::reflect(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("font", &Text::font)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("resizeTextForBestFit", &Text::resizeTextForBestFit)
      .field("resizeTextMinSize", &Text::resizeTextMinSize)
      .field("resizeTextMaxSize", &Text::resizeTextMaxSize)
      .op("SetText", &Text::setText);
}

}  // namespace engine::ui
