// CameraControl on the kit's whole player, driven by the virtual controls: "Toggle Camera" taps
// and holds, the first-person eye, roll and landing dip, the follow smoothing's snaps, a paused
// game, and the third-person distances, wheel, aim, line of sight, stance and idle orbit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "game/player/CameraControl.h"
#include "game/player/InputControl.h"
#include "kit/player/WorldRecenter.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerModel.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

using engine::Vec3;
namespace m = engine::math;

// Feeds both the camera's offset and the expected heights below, so the two change together.
constexpr float kShoulder = 1.3f;  // the test's shoulder height (offset.y)

// Plays the camera through scripted buttons and axes, runs whole frames at 60 a second, and reads
// the component's public fields and the resulting transforms. Most table tests call fresh() for
// each case, so no stance, distance or timer carries over; those that do not are sequences in
// which each step starts from the state the last one left. Frame counts therefore stand for times:
// 18 frames are 0.3 s.
class CameraControlTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override { fresh(); }
  /// A new engine with the player standing on open ground, in first person, `warm` frames on
  /// (past the first second and the gun's ready time); `recenter` gives the player a floating
  /// origin, which the camera looks for when it starts.
  void fresh(int warm = 90, bool recenter = false) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.seed = 7;
    // Once the old engine is replaced, rig and cc point at its dead objects until the lines below
    // refill them. Anything a test set on the rig, or any pointer it kept, from before fresh() is
    // lost, so per-case settings must come after the call.
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    rig = krv::test::buildPlayerRig<game::InputControl, game::CameraControl>(eng());
    // The cast holds because the rig was built with CameraControl as its view type.
    cc = static_cast<game::CameraControl*>(rig.view);
    cc->offset = {0.f, kShoulder};  // straight behind: the geometry below stays simple
    cc->clipMask = 1u;
    if (recenter) rig.body->addComponent<kit::WorldRecenter>();
    frames(warm);
  }
  engine::Input& in() { return eng().service<engine::Input>(); }
  void button(const char* name, bool held) { in().setScriptButton(name, held); }
  void axis(const char* name, float v) { in().setScriptAxis(name, v); }
  /// Holds a button for `n` frames, then lets go for one frame.
  void hold(const char* name, int n) {
    button(name, true);
    frames(n);
    button(name, false);
    // The extra frame lets the camera see the release, so callers check the state after the button
    // has come up.
    frames(1);
  }
  /// Enters third person from first and lets the distance glide out.
  void thirdPerson() {
    // A one-frame hold is a tap, and 180 frames leave 3 s for the glide. A failed ASSERT in this
    // helper returns from the helper only, and the calling test goes on.
    hold("Toggle Camera", 1);
    frames(180);
    ASSERT_TRUE(cc->thirdPersonActive);
    ASSERT_NEAR(cc->smoothedDistance, 6.5f, 0.01f);
  }
  engine::Transform& camera() const { return rig.camera->transform(); }
  // The camera's parent carries the view in first person and while the player acts; in the idle
  // orbit the camera turns against it.
  engine::Transform& cameraRig() const { return *rig.camera->transform().parent(); }
  Vec3 feet() const { return rig.body->transform().position(); }
  // Read after a frame, this is the step that frame smoothed with, so the expected values can
  // repeat its arithmetic.
  float smoothDt() { return static_cast<float>(eng().time().smoothDeltaTime); }
  // Euler angles may come back as 358.2 where a test expects -1.8; wrapping to the half turn
  // either side of zero makes the two comparable.
  static float signedDegrees(float d) { return m::wrapAngle180(d); }

  krv::test::PlayerRig rig;
  game::CameraControl* cc = nullptr;
};

// Whole turns come off first, then the range applies. -400 becomes -40 and not 320, because the
// sign is kept. -725 must lose two turns to give -5; taking off one would leave -365, which would
// clamp to -360.
TEST_F(CameraControlTest, ClampAngleWrapsByThreeSixtyKeepingTheSignThenClamps) {
  struct Case {
    float angle, min, max, result;
  } cases[] = {{370.f, -360.f, 360.f, 10.f}, {-30.f, -25.f, 85.f, -25.f}, {-400.f, -360.f, 360.f, -40.f},
               {100.f, -25.f, 85.f, 85.f},   {-725.f, -360.f, 360.f, -5.f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(game::CameraControl::ClampAngle(c.angle, c.min, c.max), c.result) << c.angle;
}

// Third person is entered on the press, while going back is decided on the release by how long the
// button was down. 18 frames still count as a tap and 60 do not. Orbiting and tapping are not
// exclusive: the 0.3 s hold does both.
TEST_F(CameraControlTest, ToggleCameraTapsAndHolds) {
  struct Case {
    const char* what;
    bool fromThird, aiming;
    int heldFrames;
    bool orbitsWhileHeld, glidesBack;
  } cases[] = {
      {"a tap in first person enters third person", false, false, 1, false, false},
      {"a long hold in first person enters on the press; its release does nothing more", false, false, 60, true, false},
      {"a tap in third person glides back", true, false, 1, false, true},
      {"a 0.3 s hold in third person orbits while held and counts as a tap", true, false, 18, true, true},
      {"a 1 s hold in third person only orbits", true, false, 60, true, false},
      {"aiming, a hold does not orbit", true, true, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.fromThird) thirdPerson();
    button("Zoom", c.aiming);
    // The aim has to be in force before the toggle is pressed, or the last case would begin as an
    // ordinary orbit.
    frames(30);
    ASSERT_EQ(rig.player->zoomed, c.aiming);
    button("Toggle Camera", true);
    frames(1);
    EXPECT_TRUE(cc->thirdPersonActive) << "on the press frame";
    bool orbited = false;
    // Starts at 1 because the press frame has already run. A one-frame tap thus skips the loop and
    // orbited stays false.
    for (int i = 1; i < c.heldFrames; ++i) {
      frames(1);
      orbited = orbited || cc->rotating;
    }
    button("Toggle Camera", false);
    frames(1);
    EXPECT_EQ(orbited, c.orbitsWhileHeld);
    EXPECT_FALSE(cc->rotating) << "released";
    EXPECT_EQ(cc->tpSwitching, c.glidesBack);
    EXPECT_TRUE(cc->thirdPersonActive);
    button("Zoom", false);
  }
}

TEST_F(CameraControlTest, ATapInThirdPersonGlidesInAndEndsInFirstPersonBelowTheSwitchDistance) {
  kit::PlayerModel* model = rig.body->addComponent<kit::PlayerModel>();
  frames(1);
  thirdPerson();
  axis("Joystick Look X", 1.f);  // turn the view, so leaving third person has angles to hand back
  frames(40);
  axis("Joystick Look X", 0.f);
  hold("Toggle Camera", 1);
  ASSERT_TRUE(cc->tpSwitching);
  float last = cc->smoothedDistance;
  int gliding = 0;
  // Each pass checks a frame that ended in third person, so the lower bound is never applied to
  // the frame that switches and zeroes the distance. The 300 limit keeps a stuck glide from
  // hanging the test.
  while (cc->thirdPersonActive && gliding < 300) {
    EXPECT_GE(cc->smoothedDistance, 0.85f) << "still third person above 0.65 + 0.2";
    EXPECT_LE(cc->smoothedDistance, last);
    last = cc->smoothedDistance;
    frames(1);
    ++gliding;
  }
  ASSERT_FALSE(cc->thirdPersonActive);
  EXPECT_LT(gliding, 60) << "a glide, not a crawl";
  EXPECT_FALSE(cc->tpSwitching);
  EXPECT_EQ(cc->smoothedDistance, 0.f);
  EXPECT_EQ(cc->zoomDistance, 0.f);
  // The loop stops right after the switching frame, so the current time is still the time the
  // model should have been stamped with.
  EXPECT_FLOAT_EQ(model->switchTime, static_cast<float>(eng().now()));
  // Copied before the next frame, in which first person takes over the angles.
  const float horizontal = cc->horizontal, vertical = cc->vertical;

  frames(1);  // first person takes over and seats the mouse look on the view the orbit left
  EXPECT_FALSE(cc->tpState);
  EXPECT_FLOAT_EQ(rig.look->rotationX, horizontal);
  EXPECT_FLOAT_EQ(rig.look->rotationY, vertical);
  EXPECT_LT(m::angle(rig.look->originalRotation, m::identity()), 1e-3f);
  EXPECT_FALSE(rig.look->thirdPerson);
  // With originalRotation back at identity, the two stored angles alone make up the rig's
  // rotation. The pitch is negated because vertical counts upwards while a positive x rotation
  // looks down.
  EXPECT_LT(m::angle(cameraRig().rotation(), m::euler(-vertical, horizontal, 0.f)), 0.01f);
  EXPECT_TRUE(rig.weapons->getComponent<kit::GunSway>()->enabled());
  EXPECT_NEAR(glm::length(cameraRig().position() - (feet() + Vec3(0.f, rig.walker->eyeHeight, 0.f))), 0.f, 0.01f)
      << "at the eye";
}

// The start distance depends on sprinting, not on moving: walking and standing share 0.45. At a
// step of 1/60 s the smoothing covers 0.15 of the gap, so the entry frame ends near 0.45 + 6.05 ×
// 0.15 = 1.36, or 0.30 + 6.2 × 0.15 = 1.23 when sprinting.
TEST_F(CameraControlTest, ThirdPersonStartsCloseAndGlidesOutToSixAndAHalf) {
  struct Case {
    const char* what;
    bool sprint;
    float moveY, start;
  } cases[] = {{"sprinting", true, 1.f, 0.30f}, {"walking", false, 1.f, 0.45f}, {"standing", false, 0.f, 0.45f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    button("Sprint", c.sprint);
    axis("Joystick Move Y", c.moveY);
    frames(30);
    ASSERT_EQ(rig.walker->sprinting, c.sprint);
    button("Toggle Camera", true);
    frames(1);
    // The entry frame sets the start distance and takes its first smoothing step at once.
    EXPECT_NEAR(cc->smoothedDistance, c.start + (6.5f - c.start) * std::min(1.f, smoothDt() * 9.f), 1e-4f);
    // The target jumps to its full value at once; only the smoothed distance glides after it.
    EXPECT_FLOAT_EQ(cc->zoomDistance, 6.5f);
    button("Toggle Camera", false);
    float last = cc->smoothedDistance;
    for (int i = 0; i < 120; ++i) {
      frames(1);
      // The glide must not overshoot and swing back.
      EXPECT_GE(cc->smoothedDistance, last);
      last = cc->smoothedDistance;
    }
    EXPECT_NEAR(cc->smoothedDistance, 6.5f, 0.01f);
  }
}

// The swing delay is what tells the two weapons apart: at zero, aiming sets the target to 1.45;
// above zero, the distance stays as the wheel left it. The wheel is moved first so that a restore
// to the default 6.5 would show up as a failure.
TEST_F(CameraControlTest, AimingComesInToTheNearestDistanceAndRestoresTheOneBefore) {
  struct Case {
    const char* what;
    float swingDelay;
    float aimed;
  } cases[] = {{"a firearm", 0.f, 1.45f}, {"a melee weapon leaves the distance alone", 0.3f, 6.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    rig.gun->meleeSwingDelay = c.swingDelay;
    thirdPerson();
    // A wheel notch while orbiting (held) before the aim: 6.5 − 0.1 × 5.
    button("Toggle Camera", true);
    frames(20);
    axis("Mouse Scroll Wheel", 0.1f);
    frames(1);
    axis("Mouse Scroll Wheel", 0.f);
    frames(20);
    button("Toggle Camera", false);
    frames(1);
    ASSERT_FALSE(cc->tpSwitching) << "held past a tap";
    ASSERT_NEAR(cc->zoomDistance, 6.f, 1e-5f);

    button("Zoom", true);
    frames(60);
    ASSERT_TRUE(rig.player->zoomed);
    EXPECT_NEAR(cc->zoomDistance, c.aimed, 1e-5f);
    EXPECT_NEAR(cc->smoothedDistance, c.aimed, 0.02f);
    button("Zoom", false);
    frames(1);
    // One frame is enough because the target is restored at once; the smoothed distance is not
    // checked here.
    EXPECT_NEAR(cc->zoomDistance, 6.f, 1e-5f) << "restored with the wheel's change";
  }
}

TEST_F(CameraControlTest, TheWheelMovesTheCameraOnlyWhileToggleCameraIsHeldAndNotAiming) {
  thirdPerson();
  struct Step {
    const char* what;
    bool held, aiming;
    float wheel, zoom;
  } steps[] = {
      {"a notch up while held: 5 nearer per unit", true, false, 1.f, 1.5f},
      {"never nearer than 1.45", true, false, 1.f, 1.45f},
      {"never farther than 10", true, false, -3.f, 10.f},
      {"not held: the wheel is the weapons'", false, false, 1.f, 10.f},
      {"aiming: held does not orbit, the aim distance rules", true, true, -1.f, 1.45f},
      {"the aim ends: the distance before it", false, false, 0.f, 10.f},
  };
  for (const Step& s : steps) {
    button("Zoom", s.aiming);
    button("Toggle Camera", s.held);
    frames(20);
    // Set for a single frame, since the axis is applied again in every frame it stays set.
    axis("Mouse Scroll Wheel", s.wheel);
    frames(1);
    axis("Mouse Scroll Wheel", 0.f);
    frames(20);  // held 41 frames: no tap on release
    button("Toggle Camera", false);
    frames(1);
    EXPECT_NEAR(cc->zoomDistance, s.zoom, 1e-5f) << s.what;
    ASSERT_FALSE(cc->tpSwitching) << s.what;
  }
}

TEST_F(CameraControlTest, AWallBetweenPivotAndCameraPullsItInUnlessUsableOrNoHitMark) {
  thirdPerson();
  // Behind the player (it faces +z), its face 3 m behind the pivot's line.
  const float face = -3.f;
  // With the wall's face 3 m back, the sphere stops one radius short of it, and the camera settles
  // a further 0.5 nearer the player.
  const float hit = -face - cc->sphereSizeTpCol;  // the sphere's centre travels this far
  struct Case {
    const char* tag;
    float distance;
  } cases[] = {{"Untagged", hit - 0.5f}, {"Usable", 6.5f}, {"NoHitMark", 6.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The box is 0.2 thick and its centre lies 0.1 behind the face, which puts the front exactly
    // at the face.
    engine::GameObject* wall = krv::test::solidBox(eng(), "Wall", {0.f, 2.f, face - 0.1f}, {10.f, 4.f, 0.2f}, c.tag);
    frames(1);
    if (c.distance < 6.5f) {
      // Coming in may not be eased, or the camera would spend some frames inside the wall; only
      // the way back out is smoothed.
      EXPECT_GE(camera().position().z, face) << "never behind the wall, from its first frame";
    }
    frames(120);
    // The player stands at z = 0 facing +z, so the camera's negated z is its distance.
    EXPECT_NEAR(-camera().position().z, c.distance, 0.03f);
    EXPECT_NEAR(camera().position().y, feet().y + kShoulder, 0.01f);
    eng().destroy(wall);
    frames(150);
    // An ASSERT, because the next case needs the full distance to start from.
    ASSERT_NEAR(-camera().position().z, 6.5f, 0.03f) << "eased back out";
  }
  const Vec3 pivot = feet() + Vec3(0.f, kShoulder * 1.25f, 0.f);
  krv::test::solidBox(eng(), "Wall", {0.f, 2.f, face - 0.1f}, {10.f, 4.f, 0.2f});
  // The result is a correction to add to the wanted distance: 6.5 plus it gives hit - 0.5, the
  // place the camera settled at in the loop above.
  EXPECT_NEAR(cc->AdjustLineOfSight(pivot, {0.f, 0.f, -1.f}), hit - 6.5f - 0.5f, 0.01f);
  EXPECT_EQ(cc->AdjustLineOfSight(pivot, {0.f, 0.f, 1.f}), 0.f) << "a clear view needs nothing";
}

// While the player is idle the look input turns only the camera, and the rig and body keep their
// heading. As soon as he moves, fires or aims, the rig takes over the camera's rotation and the
// camera's own returns to identity, so the view itself does not jump.
TEST_F(CameraControlTest, AnIdlePlayerIsOrbitedAndMovingHandsTheViewBackToTheRig) {
  rig.gun->fireMode = kit::FireMode::Auto;
  thirdPerson();
  EXPECT_TRUE(cc->idleRotating);
  EXPECT_TRUE(rig.look->idleRotation) << "the body stays while the view swings";
  // Kept from before the orbit; the last check compares the body's final heading with it.
  const float yaw = rig.body->transform().eulerAngles().y;
  axis("Joystick Look X", 1.f);
  frames(60);
  axis("Joystick Look X", 0.f);
  frames(60);
  EXPECT_NEAR(rig.body->transform().eulerAngles().y, yaw, 0.01f);
  EXPECT_GT(m::angle(camera().rotation(), cameraRig().rotation()), 5.f) << "the camera, not the rig, turned";

  struct Case {
    const char* what;
    const char* control;
    bool isAxis;
    bool waitsForTheTrigger;  // 0.1 s past the trigger's release
  } cases[] = {{"the move stick", "Joystick Move Y", true, false},
               {"fire", "Fire", false, true},
               {"aim", "Zoom", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.isAxis ? axis(c.control, 0.5f) : button(c.control, true);
    frames(2);
    EXPECT_FALSE(cc->idleRotating);
    EXPECT_FALSE(rig.look->idleRotation);
    EXPECT_LT(m::angle(cameraRig().rotation(), cc->camRotation), 0.01f) << "the rig carries the view";
    EXPECT_LT(m::angle(camera().localRotation(), m::identity()), 0.01f);
    c.isAxis ? axis(c.control, 0.f) : button(c.control, false);
    // 3 frames are 0.05 s, inside the 0.1 s wait after the trigger; the 10 below bring it to about
    // 0.22 s. Moving and aiming have no such wait and are idle again already.
    frames(3);
    EXPECT_EQ(cc->idleRotating, !c.waitsForTheTrigger);
    frames(10);
    EXPECT_TRUE(cc->idleRotating) << "idle again";
  }
  // The difference is wrapped because the heading may have crossed 0: 350 against 10 is -20, not
  // 340.
  EXPECT_GT(std::fabs(signedDegrees(rig.body->transform().eulerAngles().y - yaw)), 5.f) << "the body took the view";
}

// If the 30 frames of excess had been added up below the limit, the small upward look would only
// pay some of it back and the view would stay at the minimum. Clamping the stored angle lets the
// very next frame rise by its full amount.
TEST_F(CameraControlTest, InThirdPersonALookPastThePitchLimitIsNotStoredUp) {
  thirdPerson();
  axis("Mouse Y", -50.f);  // far past the lowest pitch
  frames(30);
  EXPECT_FLOAT_EQ(cc->vertical, cc->verticalMin);
  axis("Mouse Y", 10.f);
  frames(1);
  axis("Mouse Y", 0.f);
  EXPECT_NEAR(cc->vertical, cc->verticalMin + 10.f * rig.look->sensitivity, 1e-3f) << "the view comes up at once";
}

// The third-person shift is a share of the shoulder height: 0.5 × 1.3 raises the view by 0.65 when
// crouch-walking, and -0.7 × 1.3 lowers it by 0.91 when prone. Crouching still leaves it alone, so
// movement matters for crouch but not for prone.
TEST_F(CameraControlTest, StanceMovesTheEyeInFirstPersonAndTheViewHeightInThirdPerson) {
  struct Case {
    const char* what;
    const char* stance;  // a toggle press, or none
    float moveY;
    float eye, k;  // eye height in first person; share of the shoulder height in third
  } cases[] = {
      {"standing", nullptr, 0.f, 1.6f, 0.f},
      {"crouched, still", "Crouch", 0.f, 1.0f, 0.f},
      {"crouch-walking raises the view by half the shoulder height", "Crouch", 1.f, 1.0f, 0.5f},
      {"prone lowers it by 0.7 of it", "Prone", 0.f, 0.4f, -0.7f},
      {"prone, crawling", "Prone", 1.f, 0.4f, -0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The stance buttons toggle, so one press holds the stance for the rest of the case.
    if (c.stance) hold(c.stance, 1);
    frames(60);
    EXPECT_NEAR(camera().position().y - feet().y, c.eye, 0.005f) << "first person, still";
    thirdPerson();
    axis("Joystick Move Y", c.moveY);
    frames(120);
    EXPECT_EQ(rig.walker->moving, c.moveY != 0.f);
    EXPECT_NEAR(cc->stancePosAmt, c.k * kShoulder, 0.01f);
    // camPos carries only the stance shift over the followed position; the standing case expects
    // no difference, so the shoulder height is not part of it.
    EXPECT_NEAR(cc->camPos.y - cc->tempLerpPos.y, c.k * kShoulder, 0.01f);
  }
}

TEST_F(CameraControlTest, FirstPersonRollFollowsLeanAndStrafeAndSettlesAtTheirAmounts) {
  struct Case {
    const char* what;
    const char* button;
    float moveX, moveY;
    float roll;  // degrees the view settles at
  } cases[] = {
      {"leaning right", "Lean Right", 0.f, 0.f, -0.6f * 3.f},
      {"leaning left", "Lean Left", 0.f, 0.f, 0.6f * 3.f},
      {"strafing right", nullptr, 1.f, 0.f, -1.2f},
      {"strafing left while sprinting", "Sprint", -0.5f, 1.f, 0.5f * 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    EXPECT_FLOAT_EQ(cc->returnSpeedAmt, rig.sights->rollReturnSpeed) << "after the first second";
    if (c.button) button(c.button, true);
    axis("Joystick Move X", c.moveX);
    axis("Joystick Move Y", c.moveY);
    frames(120);
    // Walking bobs the roll a little about the settled value.
    EXPECT_NEAR(signedDegrees(camera().localEulerAngles().z), c.roll, 0.3f);
    // A quaternion and its negative are the same rotation, so the dot product is compared without
    // its sign.
    EXPECT_TRUE(m::approximately(glm::abs(glm::dot(camera().localRotation(), cc->tempCamAngles)), 1.f, 1e-5f));
  }
}

TEST_F(CameraControlTest, DuringTheFirstSecondAfterALoadTheRollReturnsFast) {
  // No warm-up frames, since the usual 90 would already use up the first second.
  fresh(0);
  frames(30);
  EXPECT_FLOAT_EQ(cc->returnSpeedAmt, 32.f);
  // 61 frames in all, just past the second.
  frames(31);
  EXPECT_FLOAT_EQ(cc->returnSpeedAmt, rig.sights->rollReturnSpeed);
}

// landValue falls for 0.175 s, climbs back until 0.35 s and is then exactly zero. The gun receives
// a share of it, 0.3 from the hip and 0.1 when aiming: at the lowest point about -0.053 or -0.018.
TEST_F(CameraControlTest, TheLandingDipSinksForHalfItsTimeThenRises) {
  struct Case {
    const char* what;
    bool aiming;
    float toTheGun;
  } cases[] = {{"from the hip", false, 0.3f}, {"aiming", true, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    button("Zoom", c.aiming);
    frames(30);
    hold("Jump", 1);
    while (rig.walker->jumping) frames(1);
    const float landed = cc->landStartTime;
    EXPECT_FLOAT_EQ(landed, static_cast<float>(eng().now())) << "the dip starts on the landing frame";
    // Starting from 0 makes the first check demand that the dip has already begun on the landing
    // frame.
    float last = 0.f, lowest = 0.f;
    while (eng().now() < landed + 0.4) {
      const float t = static_cast<float>(eng().now()) - landed;
      if (t < 0.175f - 1e-4f) {
        EXPECT_LT(cc->landValue, last) << "sinking at " << t;
      } else if (t > 0.175f + 0.017f && t < 0.35f - 1e-4f) {
        EXPECT_GT(cc->landValue, last) << "rising at " << t;
      } else if (t > 0.35f + 1e-4f) {
        EXPECT_EQ(cc->landValue, 0.f) << "over at " << t;
      }
      EXPECT_FLOAT_EQ(cc->gunDown, cc->landValue * c.toTheGun);
      EXPECT_FLOAT_EQ(rig.sights->jumpAmt, cc->gunDown);
      lowest = std::min(lowest, cc->landValue);
      last = cc->landValue;
      frames(1);
    }
    // The turn falls between two frames, so the lowest value seen can miss the true one by a
    // frame's sinking.
    EXPECT_NEAR(lowest, -0.175f, 1.f / 60.f) << "a second's dip speed for 0.175 s";
    button("Zoom", false);
  }
}

TEST_F(CameraControlTest, AtTimeScaleZeroNothingMovesButTheDipStepRuns) {
  struct Case {
    const char* what;
    bool third;
  } cases[] = {{"first person", false}, {"third person", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.third) thirdPerson();
    axis("Joystick Move Y", 1.f);
    axis("Joystick Look X", 0.7f);
    hold("Jump", 1);
    while (rig.walker->jumping) frames(1);
    frames(4);  // inside the landing dip
    ASSERT_NE(cc->landValue, 0.f);
    eng().setTimeScale(0.0);
    // The comparison values are taken after the first paused frame, so any change during that
    // frame is not tested.
    frames(1);
    const Vec3 camPos = camera().position(), rigPos = cameraRig().position();
    const engine::Quat camRot = camera().rotation(), rigRot = cameraRig().rotation();
    const float land = cc->landValue, lerp = cc->tempLerpPos.x, distance = cc->smoothedDistance;
    // A value the camera would not produce: if the dip step were skipped while paused, 42 would
    // still be there.
    rig.sights->jumpAmt = 42.f;
    frames(30);
    EXPECT_EQ(camera().position(), camPos);
    EXPECT_EQ(cameraRig().position(), rigPos);
    EXPECT_EQ(camera().rotation(), camRot);
    EXPECT_EQ(cameraRig().rotation(), rigRot);
    EXPECT_EQ(cc->tempLerpPos.x, lerp);
    EXPECT_EQ(cc->smoothedDistance, distance);
    EXPECT_EQ(cc->landValue, land) << "no frame time, no dip";
    EXPECT_FLOAT_EQ(rig.sights->jumpAmt, cc->gunDown) << "the dip step ran and handed its value on";
    eng().setTimeScale(1.0);
    axis("Joystick Move Y", 0.f);
    axis("Joystick Look X", 0.f);
  }
}

// The camera learns of a jump from a time stamp equal to the current time, not from the distance
// moved, so the same 10 m step is smoothed without a stamp and followed at once with one.
TEST_F(CameraControlTest, ATeleportOrAWorldShiftSnapsTheFollowAndATeleportHoldsTheGunDipBack) {
  struct Case {
    const char* what;
    bool teleport, recenter;
    bool snaps;
  } cases[] = {{"an ordinary move is smoothed", false, false, false},
               {"a teleport snaps", true, false, true},
               {"a world shift snaps", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(90, c.recenter);
    const float now = static_cast<float>(eng().now());
    // The test sets the stamp itself, before the move, as whatever teleports the player has to.
    if (c.teleport) cc->movingTime = now;
    if (c.recenter) rig.body->getComponent<kit::WorldRecenter>()->recenterTime = now;
    rig.body->transform().setPosition(feet() + Vec3(10.f, 0.f, 0.f));
    frames(1);
    const float behind = glm::length(cc->tempLerpPos - rig.body->transform().position());
    if (c.snaps)
      EXPECT_LT(behind, 1e-3f);
    else
      EXPECT_GT(behind, 5.f);
    if (!c.teleport) continue;
    // Jump at once: the landing comes within 0.75 s of the teleport, and its dip stays off the gun.
    hold("Jump", 1);
    while (rig.walker->jumping) frames(1);
    frames(1);
    // Guards the test's own premise: a slower jump would land after the hold-back had ended and
    // prove nothing.
    ASSERT_LT(eng().now(), now + 0.75);
    // The dip is still worked out; only its way to the gun is blocked.
    EXPECT_NE(cc->gunDown, 0.f);
    EXPECT_EQ(rig.sights->jumpAmt, 0.f);
    while (eng().now() < now + 0.76) frames(1);
    // The dip lasts 0.35 s, so this needs a landing later than about 0.41 s after the teleport. A
    // much shorter jump would leave nothing to see here.
    EXPECT_NE(rig.sights->jumpAmt, 0.f) << "past 0.75 s the rest of the dip reaches the gun";
    EXPECT_FLOAT_EQ(rig.sights->jumpAmt, cc->gunDown);
  }
}

// The smoothing time goes down to 0.01 when the body hangs under another object. It changes by no
// more than the frame time per frame, so two frames take off 2/60 and the change of parent causes
// no jolt.
TEST_F(CameraControlTest, FollowSmoothingIsQuickerWhenThePlayerIsAttachedElsewhere) {
  EXPECT_FLOAT_EQ(cc->lerpSpeedAmt, cc->camSmoothSpeed) << "under the walker's main object";
  engine::GameObject* carrier = eng().createObject("Carrier");
  rig.body->transform().setParent(&carrier->transform(), true);
  frames(2);
  EXPECT_NEAR(cc->lerpSpeedAmt, cc->camSmoothSpeed - 2.f / 60.f, 1e-5f) << "moves by at most the frame time";
  frames(10);
  EXPECT_FLOAT_EQ(cc->lerpSpeedAmt, 0.01f);
}

// A scoped weapon cannot aim from behind the player, so the camera drops to the eye for the aim.
// tpScopeState remembers that it came from third person and sends it back on release; without it
// the player would be left in first person.
TEST_F(CameraControlTest, AScopedWeaponAimsInFirstPersonFromThirdAndComesBack) {
  rig.gun->scoped = true;
  thirdPerson();
  button("Zoom", true);
  frames(2);
  EXPECT_FALSE(cc->thirdPersonActive);
  EXPECT_TRUE(cc->tpScopeState);
  frames(30);
  EXPECT_NEAR(glm::length(camera().position() - (feet() + Vec3(0.f, rig.walker->eyeHeight, 0.f))), 0.f, 0.01f);
  button("Zoom", false);
  frames(2);
  EXPECT_TRUE(cc->thirdPersonActive);
  EXPECT_FALSE(cc->tpScopeState);
  EXPECT_TRUE(cc->tpState) << "set up again";
}

// The warm-up frames run before the counter is made, so allocations on first use do not count. The
// loop then mixes orbiting, switching, wheel, fire and movement so that many branches of the view
// code run under the counter.
TEST_F(CameraControlTest, ViewFramesAllocateNothing) {
  krv::test::solidBox(eng(), "Wall", {0.f, 2.f, -4.f}, {10.f, 4.f, 0.2f});
  axis("Joystick Look X", 0.6f);
  axis("Joystick Move Y", 0.5f);
  button("Fire", true);
  hold("Toggle Camera", 1);
  frames(120);
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 240; ++i) {
    button("Toggle Camera", i % 120 < 40);  // orbit held, then a tap's glide back, then in again
    axis("Mouse Scroll Wheel", i % 7 == 0 ? 0.1f : 0.f);
    frames(1);
  }
  EXPECT_EQ(counter.count(), 0);
}

// The toggle stays pressed for 60 frames, so a camera that lacks its parts has every chance to log
// again, move or switch, and must do none of these.
TEST_F(CameraControlTest, AMissingPartIsLoggedOnceAndTheCameraStaysWhereItIs) {
  struct Case {
    const char* what;
    bool rig, player;
  } cases[] = {{"no rig and no player", false, false}, {"a rig, and a player object with none of its parts", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    engine::GameObject* rigObj = nullptr;
    if (c.rig) {
      rigObj = eng().createDetached("Rig");
      rigObj->addComponent<kit::MouseLook>();
      rigObj->addComponent<kit::CameraAnimation>();
    }
    engine::GameObject* cam = eng().createDetached("Camera", rigObj ? &rigObj->transform() : nullptr);
    cam->setTag("MainCamera");
    cam->addComponent<engine::Camera>();
    auto* view = cam->addComponent<game::CameraControl>();
    if (c.player) view->playerObj = eng().createDetached("Body");
    cam->transform().setPosition({3.f, 2.f, 1.f});
    // Going live from the topmost object brings the camera along as its child; without a rig the
    // camera is the top itself. playerObj is set beforehand, so the camera can see it when it
    // starts.
    eng().goLive(rigObj ? *rigObj : *cam);
    if (c.player) eng().goLive(*view->playerObj);
    in().setScriptButton("Toggle Camera", true);
    frames(60);
    int errors = 0;
    // The comparison adds 1 for a matching line and 0 for others.
    for (const std::string& l : eng().log().lines()) errors += l.find("error: CameraControl on") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(cam->transform().position(), Vec3(3.f, 2.f, 1.f));
    EXPECT_FALSE(view->thirdPersonActive);
  }
}

// The list must match name for name and in order, so adding, renaming or moving a reflected field
// in CameraControl means changing it here too.
TEST_F(CameraControlTest, ReflectionNamesTheFieldsInTheirOrder) {
  const char* own[] = {
      "CameraAnglesAnim", "tempCamAngles", "deltaAmt", "returnSpeedAmt", "landState", "landStartTime", "landTime",
      "landAmt", "landValue", "gunDown", "allowThirdPerson", "allowFirstPerson", "dampVel", "camSmoothSpeed",
      "targetPos", "targetPos2", "camPos", "tempLerpPos", "rollAmt", "lookRollAmt", "offset", "offsetAmt", "minZoom",
      "maxZoom", "vertical", "horizontal", "verticalMin", "verticalMax", "angleState", "tpState", "tpPressState",
      "idleRotating", "rotated", "previousZoomDist", "zoomState", "sphereSizeTpCol", "rayTestPadding",
      "smoothedDistance", "targetDistance", "direction", "camRotation", "tpSwitching", "tpScopeState",
      "fpZoomHeadHeight", "tpModeSwitchZoomDist", "distanceVelocity", "dampVelocity", "dampOrg", "stancePos",
      "stancePosAmt", "viewUnderwater", "clipMask"};
  std::vector<std::string> reflected;
  for (const engine::FieldInfo& f : cc->type().fields) reflected.push_back(f.name);
  EXPECT_EQ(reflected, std::vector<std::string>(std::begin(own), std::end(own)));
  // These are reached by findField although the class's own list above does not hold them.
  for (const char* shared : {"gun", "playerObj", "weaponObj", "thirdPersonActive", "lerpSpeedAmt", "movingTime",
                             "tpPressTime", "rotating", "zoomDistance", "currentDistance", "constantLooking"})
    EXPECT_NE(cc->type().findField(shared), nullptr) << shared;
  EXPECT_EQ(kit::PlayerCamera::main(eng()), cc) << "the NPCs' way to the player";
}

}  // namespace
