#pragma once
// The controls card: what each control does, for the input the player is using (the touch
// screen, keyboard and mouse, or a gamepad: the last one used, else the device's own). It comes
// up by itself the first time a level starts (after the briefing's START; "ControlsCardSeen"
// remembers that it was put away) and from the pause panel's CONTROLS. While it is up game time
// stands still; putting it away gives back the speed the game had.
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/InputDevices.h"
#include "engine/ui/Text.h"

namespace game {

class ControlsCard : public engine::Component {
  KRV_COMPONENT(ControlsCard)
 public:
  engine::Ref<engine::ui::Text> title;    ///< "CONTROLS: TOUCH SCREEN"
  engine::Ref<engine::ui::Text> actions;  ///< one action a line
  engine::Ref<engine::ui::Text> inputs;   ///< what does it, line by line beside them
  engine::Ref<engine::ui::Text> note;     ///< auto-fire on or off

  /// Shows the card for the input in use.
  void Show();
  /// Shows it only if it was never put away before.
  void ShowFirstTime();
  /// Puts it away and remembers that it was seen.
  void Close();

  /// The input the card speaks of now.
  engine::InputKind kindInUse() const;
  /// The card's words for `kind`: the actions and, line by line, what does each.
  static std::string actionLines();
  static std::string inputLines(engine::InputKind kind);
  static std::string kindName(engine::InputKind kind);

 private:
  double resumeScale_ = -1;  // the time scale to give back; -1 while the card is not holding time
};

}  // namespace game
