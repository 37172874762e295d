#pragma once
// Small pieces every game component shares: tolerant use of the references a scene assigns
// (a missing one is logged with its field and skipped, never followed), and texts that are
// rewritten only when they change (no allocation per frame).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game::flow {

/// Activates or deactivates `object`; a reference the scene left empty is logged and skipped.
void setActive(const engine::Component& owner, const engine::Ref<engine::GameObject>& object, bool on,
               const char* field);
/// Entry `index` of `list`, or null with a log line naming the field when it is missing or empty.
engine::GameObject* entry(const engine::Component& owner, const std::vector<engine::Ref<engine::GameObject>>& list,
                          int index, const char* field);
/// Shows `value` on `text` (nothing for an empty reference). Keeps the text's storage when
/// the value is unchanged or fits, so a per-frame display allocates nothing in steady state.
void show(const engine::Ref<engine::ui::Text>& text, std::string_view value);
/// Writes `value` into `text`; an empty reference is logged.
void setText(const engine::Component& owner, const engine::Ref<engine::ui::Text>& text, std::string value,
             const char* field);
/// Makes `button` (or the Button on `object`) interactable or not; a missing one is logged.
/// A null `object` is skipped in silence: the lookup that gave it has already said what is missing.
void setInteractable(const engine::Component& owner, engine::ui::Button* button, bool on, const char* field);
void setInteractable(const engine::Component& owner, engine::GameObject* object, bool on, const char* field);
/// Switches the Animation on `object` on or off; a missing one is logged (a null object is skipped).
void enableAnimation(const engine::Component& owner, engine::GameObject* object, bool on, const char* field);
/// Logs "error: TYPE: FIELD is not assigned" for the owner's type.
void missing(const engine::Component& owner, const char* field);

}  // namespace game::flow
