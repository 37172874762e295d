#pragma once
// A tappable control: a tap runs its click bindings in order.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/ButtonBinding.h"

namespace engine::ui {

class Button : public Component {
  KRV_COMPONENT(Button)
 public:
  bool interactable = true;
  std::vector<ButtonBinding> onClick;  ///< run in this order by a tap
  bool pressed = false;                ///< a pointer is held down on it (drawn pressed)

  /// What a tap does: when the object is active in the hierarchy and the button is enabled
  /// and interactable, plays the click of the nearest ClickSound above it, then runs every
  /// binding in order; one that cannot be resolved is logged
  /// and skipped. Returns whether the bindings ran.
  bool click();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  bool clicking_ = false;  // a binding that clicks this button again is refused, not recursed into
  size_t tapSlot_ = static_cast<size_t>(-1);  // in TapTargets while active
};

}  // namespace engine::ui
