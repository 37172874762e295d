#pragma once
// Small UI scenes for tests: rectangles placed in canvas units from the canvas's lower-left corner.
#include "engine/core/Engine.h"

namespace krv::test {

/// A new object under `parent` with a RectTransform anchored at the parent's lower-left
/// corner, its centre at `centre` and `size` big (canvas units).
engine::GameObject* placeRect(engine::Engine& engine, const char* name, engine::GameObject& parent, engine::Vec2 centre,
                              engine::Vec2 size);

}  // namespace krv::test
