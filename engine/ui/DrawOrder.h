#pragma once
// Which of two objects the UI draws later, so on top: the scene's depth-first order, in which
// a parent comes before its children and earlier siblings before later ones; roots in the
// order Engine::roots() gives them. Neither object needs to be a UI element.
#include "engine/core/GameObject.h"

namespace engine::ui {

/// Negative when `a` comes before `b` in the scene's depth-first order, positive after, 0 for
/// the same object. Allocates nothing; costs the two objects' depths.
int compareSceneOrder(const GameObject& a, const GameObject& b);

}  // namespace engine::ui
