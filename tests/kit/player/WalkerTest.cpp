// The walker on the capsule mover: stances, gaits, jumps and falls, and the lean.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

using krv::test::PlayerRig;

// Works the walker through the input record, as a player would, and reads the result from the
// feet, the capsule and the walker's own state. Stance controls switch on a press, so they go
// through press; movement, sprint and lean are held, so the tests write them straight into the
// record, where they stay until changed. Stances, speeds and leans take time to settle, which is
// why frames are run before most figures are read.
class WalkerTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    rig = krv::test::buildPlayerRig(eng());
    frames(1);
  }
  engine::Vec3 feet() const { return rig.body->transform().position(); }
  // One frame with a control pressed (the record's presses last one frame).
  void press(bool kit::InputRecord::*hold) {
    rig.input->*hold = true;
    frames(1);
    rig.input->*hold = false;
    frames(1);
  }
  PlayerRig rig;
};

TEST_F(WalkerTest, EachStanceHasItsCapsuleAndEyeHeightWithTheFeetOnTheGround) {
  // The cases are one sequence, not independent: each starts in the stance the one before left.
  // The third press of the table returns from prone to standing because the second one went prone.
  struct Case {
    const char* what;
    bool kit::InputRecord::*press;
    float capsule, eye;
    bool crouched, prone;
  } cases[] = {
      {"crouch", &kit::InputRecord::crouchHold, 1.2f, 1.0f, true, false},
      {"prone from crouched", &kit::InputRecord::proneHold, 0.6f, 0.4f, false, true},
      {"prone again stands up", &kit::InputRecord::proneHold, 1.8f, 1.6f, false, false},
      {"crouch", &kit::InputRecord::crouchHold, 1.2f, 1.0f, true, false},
      {"crouch again stands up", &kit::InputRecord::crouchHold, 1.8f, 1.6f, false, false},
  };
  EXPECT_FLOAT_EQ(rig.mover->height, 1.8f);
  EXPECT_FLOAT_EQ(rig.walker->eyeHeight, 1.6f);
  for (const Case& c : cases) {
    press(c.press);
    frames(10);
    EXPECT_FLOAT_EQ(rig.mover->height, c.capsule) << c.what;
    EXPECT_FLOAT_EQ(rig.mover->center.y, c.capsule / 2) << c.what << ": the capsule stands on its feet";
    EXPECT_FLOAT_EQ(rig.walker->eyeHeight, c.eye) << c.what;
    EXPECT_EQ(rig.walker->crouched, c.crouched) << c.what;
    EXPECT_EQ(rig.walker->prone, c.prone) << c.what;
    // The capsule may rest as far off the ground as its skin is wide, so that much is allowed on
    // top of the centimetre.
    EXPECT_NEAR(feet().y, 0.f, rig.mover->skinWidth + 0.01f) << c.what;
    EXPECT_TRUE(rig.walker->grounded) << c.what;
  }
  // The camera eases to the eye: after a while it sits there.
  EXPECT_NEAR(rig.look->transform().position().y, 1.6f, 0.01f);
}

TEST_F(WalkerTest, StandingUpWaitsForRoomAbove) {
  press(&kit::InputRecord::crouchHold);
  // The underside is at 1.55 - 0.1 = 1.45 m: above the crouched capsule of 1.2 m and below the
  // standing one of 1.8 m. It is added after the crouch, as it would otherwise be built into a
  // standing player.
  krv::test::solidBox(eng(), "Ceiling", {0.f, 1.55f, 0.f}, {4.f, 0.2f, 4.f});
  frames(2);
  // The second press asks to stand up, which the ceiling has to refuse.
  press(&kit::InputRecord::crouchHold);
  frames(5);
  EXPECT_TRUE(rig.walker->crouched) << "no room to stand under a 1.45 m ceiling";
  EXPECT_FLOAT_EQ(rig.mover->height, 1.2f);
}

TEST_F(WalkerTest, SprintIsFasterThanWalkingAndCrouchAndProneSlower) {
  struct Case {
    const char* what;
    bool kit::InputRecord::*stance;  // pressed once before moving; null: standing
    bool sprint;
    float speed;
  } cases[] = {
      {"walk", nullptr, false, 4.f},
      {"sprint", nullptr, true, 6.5f},
      {"crouch", &kit::InputRecord::crouchHold, false, 2.f},
      {"prone", &kit::InputRecord::proneHold, false, 1.f},
  };
  float last = 1e9f;
  for (const Case& c : cases) {
    SetUp();  // a fresh player on fresh ground, away from the last one
    rig.body->transform().setPosition({0.f, 0.f, -50.f});
    frames(1);
    if (c.stance) press(c.stance);
    rig.input->sprintHold = c.sprint;
    rig.input->moveY = 1.f;
    frames(30);  // up to speed
    const float z0 = feet().z;
    frames(60);
    const float speed = feet().z - z0;  // metres in one second, straight ahead (+z)
    EXPECT_NEAR(speed, c.speed, 0.05f) << c.what;
    EXPECT_EQ(rig.walker->sprinting, c.sprint) << c.what;
    EXPECT_TRUE(rig.walker->moving) << c.what;
    // The plain walk comes first and has nothing to differ from. Each later case must differ from
    // the one before it, so a stance or sprint that had no effect would show.
    if (c.stance || c.sprint) {
      EXPECT_NE(speed, last) << c.what;
    }
    last = speed;
    rig.body->setActive(false);  // out of the next case's way
  }
}

TEST_F(WalkerTest, AJumpRisesAsItsSpeedAllowsAndLandsWithItsFall) {
  const float v = rig.walker->jumpSpeed, g = rig.walker->gravity;
  const float ground = feet().y;
  // Set for a single frame, like a real press; left on, it would ask for another jump on landing.
  rig.input->jumpPress = true;
  frames(1);
  rig.input->jumpPress = false;
  EXPECT_TRUE(rig.walker->jumping);
  EXPECT_FALSE(rig.walker->grounded);
  float top = 0.f;
  // Starts at one because the frame that took off has already run.
  int airFrames = 1;
  // The limit of 600 frames ends the test with a failure instead of a hang if the walker does not
  // come down.
  while (!rig.walker->grounded && airFrames < 600) {
    frames(1);
    top = std::max(top, feet().y - ground);
    ++airFrames;
  }
  EXPECT_NEAR(top, v * v / (2 * g), 0.05f) << "peak of the arc";
  // Rising takes v / g and falling back takes as long again. Landing is noticed on a whole frame,
  // hence the allowance of two steps.
  EXPECT_NEAR(airFrames * kStep, 2 * v / g, 2 * kStep) << "time in the air";
  EXPECT_FALSE(rig.walker->jumping);
  // The fall is measured from the top of the arc, not from the take-off, so a jump on the spot
  // also counts as a fall of its full height.
  EXPECT_NEAR(rig.walker->landingFallDistance, top - (feet().y - ground), 0.01f) << "from the peak to where it landed";
  EXPECT_EQ(rig.walker->fallingDistance, 0.f) << "nothing is falling on the ground";
}

TEST_F(WalkerTest, EachStepIsHeardOnceThroughThePlayersSourceAndStandingIsQuiet) {
  auto* source = rig.body->addComponent<engine::audio::AudioSource>();
  source->playOnAwake = false;
  auto step = std::make_shared<engine::AudioClip>();
  step->channels = 1;
  step->rate = 1000;
  step->samples.assign(60000, 0);  // a minute long: every step taken is still playing
  // Both entries are the same clip, so it makes no difference which one a step picks.
  rig.walker->footSteps = {step, step};
  frames(30);
  EXPECT_EQ(source->oneShotsPlaying(), 0u) << "standing";
  const float from = feet().z;
  rig.input->moveY = 1.f;
  seconds(2);
  rig.input->moveY = 0.f;
  // Lets him come to a halt, so the distance and the number of steps are read for the same stretch
  // of ground, run-out included.
  frames(30);
  const float walked = feet().z - from;
  // Two seconds at the 4 m/s walk come to a little under 8 m. Much less would give too few steps
  // to compare.
  ASSERT_GT(walked, 4.f);
  // A foot comes down every stepLength metres (the first one after the first stride).
  EXPECT_NEAR(static_cast<float>(source->oneShotsPlaying()), walked / rig.walker->stepLength, 1.f);
}

TEST_F(WalkerTest, WalkingOffALedgeCountsTheFallUntilLanding) {
  // The top is at 3 m and the edge at z = 2, so walking along +z from the middle leads off it.
  krv::test::solidBox(eng(), "Ledge", {0.f, 1.5f, 0.f}, {4.f, 3.f, 4.f});
  rig.body->transform().setPosition({0.f, 3.f, 0.f});
  frames(5);
  ASSERT_TRUE(rig.walker->grounded);
  rig.input->moveY = 1.f;
  float deepest = 0.f;
  // Being grounded alone cannot end the loop, as he starts out grounded on the ledge; a fall must
  // have been seen first.
  for (int i = 0; i < 240 && !(deepest > 0.f && rig.walker->grounded); ++i) {
    frames(1);
    deepest = std::max(deepest, rig.walker->fallingDistance);
    if (!rig.walker->grounded) {
      EXPECT_FALSE(rig.walker->jumping) << "a fall is no jump";
    }
  }
  EXPECT_NEAR(rig.walker->landingFallDistance, 3.f, 0.1f);
  // Looser than the landing figure because it is sampled once a frame and goes back to zero on
  // landing, so the last bit of the fall can be missed.
  EXPECT_NEAR(deepest, 3.f, 0.15f);
  EXPECT_NEAR(feet().y, 0.f, 0.1f);
}

TEST_F(WalkerTest, LeaningMovesTheLeanObjectSidewaysAndBack) {
  engine::Transform& lean = rig.walker->leanObject->transform();
  // Taken before the first lean and kept for all cases, so errors left over from one lean would
  // add up and show in the next.
  const engine::Vec3 upright = lean.position();
  const engine::Vec3 right = rig.body->transform().right();
  struct Case {
    const char* what;
    bool left, right;
    float amount;
  } cases[] = {{"right", false, true, 0.6f}, {"upright", false, false, 0.f}, {"left", true, false, -0.6f},
               {"both is upright", true, true, 0.f}};
  for (const Case& c : cases) {
    rig.input->leanLeftHold = c.left;
    rig.input->leanRightHold = c.right;
    // leanAmount is where the lean is heading and changes with the input; leanPosition follows it
    // over time. Three frames are enough for the first, and the sixty below for the second.
    frames(3);
    EXPECT_FLOAT_EQ(rig.walker->leanAmount, c.amount) << c.what;
    EXPECT_NE(rig.walker->leanPosition, c.amount == 0.f ? 1.f : c.amount) << c.what << ": eases, not jumps";
    frames(60);
    EXPECT_NEAR(rig.walker->leanPosition, c.amount, 1e-4f) << c.what;
    // Projected on the body's right, the shift has a sign: a left lean gives -0.6. The length
    // checked next is then 0.6 as well, which leaves no room for movement up or forward.
    EXPECT_NEAR(glm::dot(lean.position() - upright, right), c.amount, 1e-3f) << c.what;
    EXPECT_NEAR(glm::length(lean.position() - upright), std::abs(c.amount), 1e-3f) << c.what << ": only sideways";
  }
}

}  // namespace
