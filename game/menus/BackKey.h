#pragma once
// The back key (Escape, a gamepad's B or Back, a phone's back button) as the screens use it.
// Put a BackKey on a panel or a screen with the button that goes back from there: a close X,
// a NO, a RESUME, a BACK. A press goes to the topmost active BackKey that listens to one of the
// pressed inputs, which taps its button as a finger would (an inactive or non-interactable
// button does nothing). One without a button takes the press and does nothing: a loading
// curtain, an end panel. Topmost is what is drawn last: a canvas sorted higher, else later in
// the scene, as later siblings draw over earlier ones. While a full-screen ad covers the game
// the key reaches no panel, as a tap would not.
//
// It reads virtual inputs ("Go Back" by default, bound in content/settings/input.json; "Back"
// is walking backwards), never raw keys, so any host and any device feed it the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace game {

class BackKey : public engine::Component {
  KRV_COMPONENT(BackKey)
 public:
  struct Shared {
    uint64_t handledFrame = UINT64_MAX;  ///< the frame whose press has gone to a BackKey
  };
  KRV_SHARED(BackKey)

 public:
  engine::Ref<engine::ui::Button> button;  ///< tapped by the press; empty: the press is taken and dropped
  std::vector<std::string> inputs{"Go Back"};  ///< virtual input names that count as the back key here

 protected:
  void update() override;

 private:
  bool pressedNow() const;
};

}  // namespace game
