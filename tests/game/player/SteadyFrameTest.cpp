// The player's per-frame work allocates nothing once it runs: walking, turning, aiming and
// firing at a wall, with the game's input record reading the controls.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/player/InputControl.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

void* volatile gSink = nullptr;

class PlayerSteadyFrame : public krv::test::EngineFixture {};

TEST_F(PlayerSteadyFrame, WalkingTurningAimingAndFiringAllocateNothing) {
  krv::test::solidBox(eng(), "Wall", {0.f, 2.f, 30.f}, {200.f, 4.f, 1.f});
  krv::test::PlayerRig rig = krv::test::buildPlayerRig<game::InputControl>(eng());
  rig.gun->fireMode = kit::FireMode::Auto;
  rig.gun->fireRate = 12.f;
  rig.gun->magazineSize = rig.gun->ammo = 30;
  rig.gun->reserveAmmo = 100000;
  rig.gun->recoil = 0.5f;
  engine::Input& in = eng().service<engine::Input>();
  in.setScriptAxis("Joystick Move Y", 0.8f);
  in.setScriptAxis("Joystick Move X", 0.3f);
  in.setScriptAxis("Mouse X", 2.f);
  in.setScriptButton("Fire", true);
  frames(120);  // marks, reloads and the input names all seen once
  {
    krv::test::AllocationCounter check;
    int* probe = new int[16];
    gSink = probe;
    delete[] probe;
    ASSERT_GT(check.count(), 0);
  }
  const int shots = rig.gun->shotsFired;
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 180; ++i) {
    in.setScriptButton("Zoom", (i / 45) % 2 == 1);
    frames(1);
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_GT(rig.gun->shotsFired, shots + 10) << "it did fire (and reload) meanwhile";
  EXPECT_TRUE(rig.walker->moving);
}

}  // namespace
