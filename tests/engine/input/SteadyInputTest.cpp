/*
 * Checks that steady input and tween updates make no heap allocations. A HUD with a stick, a look
 * area and a fire button is built first, touches begin and two frames run; then an allocation
 * counter spans 120 rounds of changing device state. Setup has to stay ahead of the counter,
 * because building objects allocates.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/input/TouchLookArea.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiPlace.h"

using engine::Vec2;

class SteadyInputTest : public krv::test::EngineFixture {};

// Keys, pad, mouse and three fingers on three controls, frame after frame, with the shipped bindings.
TEST_F(SteadyInputTest, InputFramesAllocateNothing) {
  eng().sharedValues<engine::ui::Canvas::Shared>().screenSize = {1280, 720};
  auto* hud = eng().createObject("HUD");
  hud->addComponent<engine::ui::RectTransform>();
  hud->addComponent<engine::ui::Canvas>();
  auto place = [&](const char* name, Vec2 centre, Vec2 size) { return krv::test::placeRect(eng(), name, *hud, centre, size); };
  place("Stick", {200, 200}, {200, 200})->addComponent<engine::TouchJoystick>();
  place("Look", {900, 400}, {600, 600})->addComponent<engine::TouchLookArea>();
  place("Fire", {1200, 100}, {100, 100})->addComponent<engine::TouchButton>()->control = "Fire";
  auto& in = eng().service<engine::Input>();
  auto& dev = in.devices();
  auto& tweens = eng().service<engine::Tweens>();
  auto* moving = place("Moving", {0, 0}, {10, 10})->getComponent<engine::ui::RectTransform>();
  tweens.move(*moving, {500, 0}, 100).ease(engine::Ease::Spring);
  // Touches are given as fractions of the screen: 0.15 * 1280 = 192 and 0.27 * 720 = 194, inside
  // the stick's rectangle of 100 to 300.
  dev.touchDown(1, {0.15f, 0.27f});
  dev.touchDown(2, {0.7f, 0.5f});
  // Anything allocated on first use here falls outside the measured window.
  frames(2);

  krv::test::AllocationCounter counter;
  float sum = 0;
  for (int i = 0; i < 120; ++i) {
    float s = static_cast<float>(i % 10) / 100;
    dev.touchMove(1, {0.15f + s, 0.27f});
    dev.touchMove(2, {0.7f, 0.5f + s});
    // Finger 3 is down for three rounds out of seven, so press and release are both measured.
    if (i % 7 == 0) dev.touchDown(3, {1200.f / 1280, 100.f / 720});
    if (i % 7 == 3) dev.touchUp(3);
    dev.setKey(engine::Key::W, i % 2 == 0);
    dev.setPadAxis(engine::PadAxis::LeftStickX, s * 5);
    dev.addMouseDelta({s, -s});
    // Phases are run directly, which keeps the rest of a frame out of the count.
    in.run(eng(), engine::Phase::Input);
    tweens.run(eng(), engine::Phase::Systems);
    sum += in.axis("Joystick Move X") + in.axis("Joystick Look Y") + in.axis("Vertical") + (in.buttonDown("Fire") ? 1.f : 0.f);
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_GT(sum, 0.f) << "the controls did feed the layer";
}
