#pragma once
// Small pieces the gameplay flow components share: tolerant use of scene references
// and HUD texts that are rewritten only when they change (no allocation per frame).
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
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
/// Logs "error: TYPE: FIELD is not assigned" for the owner's type.
void missing(const engine::Component& owner, const char* field);

}  // namespace game::flow
