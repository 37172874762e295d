#pragma once
// A progress bar that fills on its own at `speed` percent per second of game time: the
// percentage while it runs, "Done" once it is full. Loading panels use it so that a fixed
// wait reads as progress: a panel that waits N seconds gets a speed of 100 / N.
#include "engine/core/Engine.h"

namespace game {

class RPB4 : public engine::Component {
  KRV_COMPONENT(RPB4)
 public:
  engine::Ref<engine::GameObject> LoadingBar;     ///< carries the Image whose fill grows
  engine::Ref<engine::GameObject> TextIndicator;  ///< carries the Text with the percentage, then "Done"
  engine::Ref<engine::GameObject> TextLoading;    ///< shown while loading, hidden when done

  float progress() const { return currentAmount; }

 protected:
  void onEnable() override;
  void update() override;

 private:
  float currentAmount = 0.f;  // percent
  float speed = 0.f;          // percent per second of game time; the scene sets it
  char shown_[16] = {};       // the percentage as text, reused every frame
};

}  // namespace game
