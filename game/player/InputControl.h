#pragma once
// The input record of the player object: every frame it turns the touch-control layer's named
// buttons and axes into the record the shooter kit's components and the camera read
// (kit::InputRecord, whose fields it fills), and it fires the current weapon by itself while
// the centre of the view rests on a collider tagged "Flesh".
//
// The player's settings take part: with auto-fire off the check fires nothing, and inverted
// look turns the final vertical look delta round (game/settings/Settings.h).
//
// Per frame, in this order: the auto-fire check (Ray_cross); nothing more but fireHold = false
// while the player component is missing or restarting; digital movement; the move stick through
// the radial dead zone; the look stick through the look curve and the dead zone; final move and
// look; fire and aim from trigger or button; the d-pad latches; the wheel; the buttons.
#include "engine/core/Routine.h"
#include "engine/physics/RaycastHit.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"

namespace game {
class Settings;
}

namespace game {

class InputControl : public kit::InputRecord {
  KRV_COMPONENT(InputControl)
 public:
  /// The look curve: input × 0.125 × (|input| × 8) × smoothed frame time × 60.
  float AccelerateInput(float input) const;
  /// The auto-fire check (run first in every frame).
  void Ray_cross();
  /// Starts one auto-fire routine (for an on-screen button; no code calls it).
  void AutoShoot();
  /// The auto-fire routine: waits 0.001 s, then fires the shared current weapon.
  engine::Routine AutoFire();

 protected:
  void start() override;
  void update() override;

 private:
  /// (0, 0) below `deadzone`, else the direction times (length − deadzone) / (1 − deadzone).
  engine::Vec2 radialDeadZone(engine::Vec2 v) const;
  /// One d-pad axis: positive is right (or up), negative left (or down).
  void dpad(const char* axis, bool& posHold, bool& negHold, bool& posPress, bool& negPress, bool& posState,
            bool& negState);

  engine::Ref<kit::Player> player_;  // the player component on this object
  const Settings* settings_ = nullptr;  // the run's, for auto-fire and inverted look
  engine::Vec2 moveInput{0.f};       // move stick after the dead zone
  engine::Vec2 lookInput{0.f};       // look stick after the look curve and the dead zone
  bool xbdpLstate = false, xbdpRstate = false, xbdpUstate = false, xbdpDstate = false;
  engine::RaycastHit hit;            // the last auto-fire ray's hit
};

}  // namespace game
