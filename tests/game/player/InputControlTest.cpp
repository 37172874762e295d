// InputControl: the per-frame mapping of the virtual controls into the input record, its dead
// zone, look curve, d-pad latches and auto-fire, and its names under reflection.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "game/player/InputControl.h"
#include "game/settings/Settings.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

// Scripted axes and buttons keep their value until they are set again, so a test has to reset what
// a later step must not see.
class InputControlTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    rig = krv::test::buildPlayerRig<game::InputControl>(eng());
    // The downcast holds because the rig was built with InputControl as its input type.
    ic = static_cast<game::InputControl*>(rig.input);
    frames(2);
  }
  engine::Input& in() { return eng().service<engine::Input>(); }
  void axis(const char* name, float v) { in().setScriptAxis(name, v); }
  void button(const char* name, bool held) { in().setScriptButton(name, held); }
  krv::test::PlayerRig rig;
  game::InputControl* ic = nullptr;
};

// The length of the stick vector is tested and rescaled, not its parts. A diagonal push of 0.6 has
// parts of 0.424; its length becomes (0.6 - 0.2) / 0.8 = 0.5, so the parts become 0.354. A zone
// per axis would give (0.424 - 0.2) / 0.8 = 0.28 instead.
TEST_F(InputControlTest, TheRadialDeadZoneDropsSmallPushesAndRescalesTheRest) {
  struct Case {
    float x, y, moveX, moveY;
  } cases[] = {
      {0.19f, 0.f, 0.f, 0.f},                       // inside the zone
      {0.2f, 0.f, 0.f, 0.f},                        // exactly on its edge
      {0.6f, 0.f, 0.5f, 0.f},                       // (0.6 − 0.2) / 0.8
      {0.f, -1.f, 0.f, -1.f},                       // full back
      {0.6f / std::sqrt(2.f), 0.6f / std::sqrt(2.f), 0.5f / std::sqrt(2.f), 0.5f / std::sqrt(2.f)},  // radial, not per axis
  };
  for (const Case& c : cases) {
    axis("Joystick Move X", c.x);
    axis("Joystick Move Y", c.y);
    frames(1);
    EXPECT_NEAR(ic->moveX, c.moveX, 1e-5f) << c.x << ", " << c.y;
    EXPECT_NEAR(ic->moveY, c.moveY, 1e-5f) << c.x << ", " << c.y;
  }
}

// The curve comes first and the dead zone works on its result. A deflection of 0.5 is squared to
// 0.25, then (0.25 - 0.2) / 0.8 = 0.0625. A deflection of 0.4 lies outside the zone itself, but
// its square of 0.16 falls inside and gives 0. The sign survives the squaring, as the -1 row
// shows.
TEST_F(InputControlTest, TheLookCurveAtSixtyFramesASecond) {
  frames(120);  // the smoothed frame time settles at 1/60 s
  struct Case {
    float deflection, curved, look;
  } cases[] = {{1.f, 1.f, 1.f}, {0.5f, 0.25f, 0.0625f}, {-1.f, -1.f, -1.f}, {0.4f, 0.16f, 0.f}};
  for (const Case& c : cases) {
    // Calls the curve directly, so a failure here points at the curve and one on lookX alone at
    // the dead zone after it.
    EXPECT_NEAR(ic->AccelerateInput(c.deflection), c.curved, 1e-4f) << c.deflection;
    axis("Joystick Look X", c.deflection);
    frames(1);
    EXPECT_NEAR(ic->lookX, c.look, 1e-4f) << c.deflection << ": after the dead zone";
    EXPECT_EQ(ic->lookY, 0.f);
  }
  // The stick is centred so that lookX holds the mouse's share alone.
  axis("Joystick Look X", 0.f);
  axis("Mouse X", 7.f);  // raw mouse counts add without the curve
  frames(1);
  EXPECT_FLOAT_EQ(ic->lookX, 7.f);
}

// The button fields hold the sum of the two opposed buttons, and the final move adds the stick and
// clamps: forward (1) with the stick forward (1) makes 2, which is cut to 1.
TEST_F(InputControlTest, OpposedButtonsCancelAndButtonsWithTheStickClamp) {
  struct Case {
    const char* what;
    bool left, right, forward, back;
    float stickY, moveXButton, moveYButton, moveY;
  } cases[] = {
      {"left and right", true, true, false, false, 0.f, 0.f, 0.f, 0.f},
      {"forward and back", false, false, true, true, 0.f, 0.f, 0.f, 0.f},
      {"right", false, true, false, false, 0.f, 1.f, 0.f, 0.f},
      {"back", false, false, false, true, 0.f, 0.f, -1.f, -1.f},
      {"forward and the stick forward", false, false, true, false, 1.f, 0.f, 1.f, 1.f},
  };
  // Each row sets all four buttons and the stick, because values from the row before would
  // otherwise still be held.
  for (const Case& c : cases) {
    button("Left", c.left);
    button("Right", c.right);
    button("Forward", c.forward);
    button("Back", c.back);
    axis("Joystick Move Y", c.stickY);
    frames(1);
    EXPECT_EQ(ic->moveXButton, c.moveXButton) << c.what;
    EXPECT_EQ(ic->moveYButton, c.moveYButton) << c.what;
    EXPECT_EQ(ic->moveY, c.moveY) << c.what;
  }
}

// The limit is strict: a left trigger at exactly 0.1 does not aim, while 0.3 does. The travel
// itself reaches the record unchanged, even at 0.05 where nothing fires.
TEST_F(InputControlTest, TheTriggersTravelReachesTheRecordAndPastATenthFiresAndAims) {
  struct Case {
    float right, left;
    bool fire, zoom;
  } cases[] = {{0.05f, 0.f, false, false}, {0.5f, 0.3f, true, true}, {1.f, 0.1f, true, false}};
  for (const Case& c : cases) {
    axis("Xbox R Trigger", c.right);
    axis("Xbox L Trigger", c.left);
    frames(1);
    EXPECT_FLOAT_EQ(ic->rightTrigger, c.right);
    EXPECT_FLOAT_EQ(ic->leftTrigger, c.left);
    EXPECT_EQ(ic->fireHold, c.fire) << c.right;
    EXPECT_EQ(ic->zoomHold, c.zoom) << c.left;
  }
}

// The steps form one sequence and depend on their order, since a press is judged against the state
// the frame before left behind. A flip from one side straight to the other counts as a new push
// without passing the centre.
TEST_F(InputControlTest, DpadPressesAreLatchedOnePerPush) {
  struct Step {
    const char* what;
    float x;
    bool rightHold, rightPress, leftHold, leftPress;
  } steps[] = {
      {"pushed right", 1.f, true, true, false, false},
      {"held right", 1.f, true, false, false, false},
      {"flipped to left", -1.f, false, false, true, true},
      {"held left", -1.f, false, false, true, false},
      {"flipped to right: left's press keeps its last value", 1.f, true, true, false, false},
      {"back to centre", 0.f, false, false, false, false},
      {"right again", 1.f, true, true, false, false},
  };
  // One frame per step: a press lasts a single frame, so a second frame would already have cleared
  // it.
  for (const Step& s : steps) {
    axis("Xbox Dpad X", s.x);
    frames(1);
    EXPECT_EQ(ic->xboxDpadRightHold, s.rightHold) << s.what;
    EXPECT_EQ(ic->xboxDpadRightPress, s.rightPress) << s.what;
    EXPECT_EQ(ic->xboxDpadLeftHold, s.leftHold) << s.what;
    EXPECT_EQ(ic->xboxDpadLeftPress, s.leftPress) << s.what;
  }
  // Up and down work alike.
  axis("Xbox Dpad Y", -1.f);
  // The horizontal axis is still pushed right here, so the down press must latch independently of
  // it.
  frames(1);
  EXPECT_TRUE(ic->xboxDpadDownPress);
  frames(1);
  EXPECT_FALSE(ic->xboxDpadDownPress);
  EXPECT_TRUE(ic->xboxDpadDownHold);
}

// The body stands 6 m ahead with its centre 1.6 m up, in the line of the crosshair, and no step
// presses Fire. Every shot counted here therefore comes from auto-fire.
TEST_F(InputControlTest, AutoFireShootsABodyUnderTheCrosshairUnlessAiming) {
  engine::GameObject* body = krv::test::solidBox(eng(), "Body", {0.f, 1.6f, 6.f}, {1.f, 1.f, 1.f}, "Flesh");
  rig.gun->readyTime = 0.f;
  rig.gun->fireMode = kit::FireMode::Semi;  // a semi gun fires at its rate when auto-fire asks
  // Ten shots a second over 60 frames, which is one second, gives the expected 10. The tolerance
  // of one covers where in the firing interval the count begins.
  rig.gun->fireRate = 10.f;
  // A hundred rounds outlast the whole test, so an empty magazine cannot be mistaken for auto-fire
  // holding back.
  rig.gun->magazineSize = rig.gun->ammo = 100;
  frames(1);
  const int first = rig.gun->shotsFired;
  frames(60);
  EXPECT_NEAR(rig.gun->shotsFired - first, 10, 1) << "once per frame asked; the gun's rate decides";

  button("Zoom", true);
  // The auto-fire check sees a change of aim one frame late, so the count is taken after two
  // frames, when a shot already under way has gone.
  frames(2);
  const int aimed = rig.gun->shotsFired;
  // Half a second is room for five shots at this rate, enough to show any that slip through.
  frames(30);
  EXPECT_EQ(rig.gun->shotsFired, aimed) << "no auto-fire while aiming";
  button("Zoom", false);
  frames(2);
  EXPECT_EQ(rig.gun->shotsFired, aimed) << "the release frame's check still saw the aim";
  frames(1);
  EXPECT_EQ(rig.gun->shotsFired, aimed + 1) << "the frame after starts the routine; its shot follows its short wait";

  body->setTag("Untagged");
  // Again two frames before the count, so that a shot started while the tag still matched is not
  // held against the new tag.
  frames(2);
  const int other = rig.gun->shotsFired;
  frames(30);
  EXPECT_EQ(rig.gun->shotsFired, other) << "a collider with another tag starts nothing";
}

TEST_F(InputControlTest, WithAutoFireOffABodyUnderTheCrosshairIsNotShotButFireStillWorks) {
  krv::test::solidBox(eng(), "Body", {0.f, 1.6f, 6.f}, {1.f, 1.f, 1.f}, "Flesh");
  rig.gun->readyTime = 0.f;
  rig.gun->fireMode = kit::FireMode::Semi;
  rig.gun->fireRate = 10.f;
  rig.gun->magazineSize = rig.gun->ammo = 100;
  // Switched off before the first frame with the body in view, so auto-fire gets no chance to
  // start.
  game::Settings::of(eng()).set(game::Setting::AutoFire, 0);
  frames(2);
  const int before = rig.gun->shotsFired;
  frames(60);
  EXPECT_EQ(rig.gun->shotsFired, before) << "nothing fires by itself";

  button("Fire", true);
  frames(30);
  EXPECT_GT(rig.gun->shotsFired, before) << "the player's own trigger";
  button("Fire", false);
  // Lets the released trigger reach the gun before auto-fire is switched on; otherwise a shot from
  // the player's own trigger could pass for an automatic one.
  frames(2);

  game::Settings::of(eng()).set(game::Setting::AutoFire, 1);
  // No frame runs between the switch and this count, so the shots above it all come after the
  // switch.
  const int on = rig.gun->shotsFired;
  frames(30);
  EXPECT_GT(rig.gun->shotsFired, on) << "switched back on, it fires by itself again";
}

TEST_F(InputControlTest, InvertedLookTurnsTheVerticalLookRound) {
  axis("Mouse Y", 3.f);
  axis("Mouse X", 2.f);
  frames(1);
  EXPECT_FLOAT_EQ(ic->lookY, 3.f);
  game::Settings::of(eng()).set(game::Setting::InvertLook, 1);
  // The mouse axes still hold 3 and 2, so the changed sign can come from the setting alone. It
  // takes effect on the next frame, with no restart.
  frames(1);
  EXPECT_FLOAT_EQ(ic->lookY, -3.f);
  EXPECT_FLOAT_EQ(ic->lookX, 2.f) << "sideways stays";
}

TEST_F(InputControlTest, WhileRestartingFireReadsFalseAndTheRestFreezes) {
  button("Fire", true);
  axis("Joystick Move Y", 1.f);
  frames(1);
  ASSERT_TRUE(ic->fireHold);
  // The flag is set by hand, without a death. Fire stays held and the stick is reversed
  // afterwards, so a record that was still being filled would show fireHold true and moveY at -1.
  rig.player->restarting = true;
  axis("Joystick Move Y", -1.f);
  frames(1);
  EXPECT_FALSE(ic->fireHold);
  EXPECT_EQ(ic->moveY, 1.f) << "the last complete frame's value";
}

TEST_F(InputControlTest, ReflectionShowsTheRecordsFieldsInTheirOrder) {
  // The comparison covers order as well as names: a field that is added, renamed or moved has to
  // be changed here in the same place.
  const char* names[] = {
      "fireHold", "firePress", "reloadPress", "fireModePress", "jumpHold", "jumpPress", "crouchHold", "proneHold",
      "sprintHold", "zoomHold", "zoomPress", "leanLeftHold", "leanRightHold", "useHold", "usePress", "usePressUp",
      "toggleCameraHold", "toggleCameraDown", "grenadeHold", "deadzonePress", "meleePress", "flashlightPress",
      "holsterPress", "dropPress", "bulletTimePress", "moveHold", "movePress", "throwHold", "helpPress", "menuPress",
      "pausePress", "selectNextPress", "selectPrevPress", "selectGrenPress", "selectWeap1Press", "selectWeap2Press",
      "selectWeap3Press", "selectWeap4Press", "selectWeap5Press", "selectWeap6Press", "selectWeap7Press",
      "selectWeap8Press", "selectWeap9Press", "selectWeap0Press", "mouseWheel", "leftHold", "rightHold",
      "forwardHold", "backHold", "moveXButton", "moveYButton", "deadzone", "moveX", "moveY", "lookX", "lookY",
      "xboxDpadLeftHold", "xboxDpadRightHold", "xboxDpadUpHold", "xboxDpadDownHold", "xboxDpadLeftPress",
      "xboxDpadRightPress", "xboxDpadUpPress", "xboxDpadDownPress", "cam", "rightTrigger", "leftTrigger"};
  std::vector<std::string> reflected;
  // Walks from the class itself towards its bases, so the class's own fields come before inherited
  // ones. Moving a field between a class and its base can change the list without any name
  // changing.
  for (const engine::TypeInfo* t = &ic->type(); t; t = t->base)
    for (const engine::FieldInfo& f : t->fields) reflected.push_back(f.name);
  EXPECT_EQ(ic->type().name, "InputControl");
  EXPECT_EQ(reflected, std::vector<std::string>(std::begin(names), std::end(names)));
  // The same 0.2 underlies the expected values of the dead zone and look tests above.
  EXPECT_EQ(ic->type().findField("deadzone")->get(ic), 0.2f);
}

}  // namespace
