// The window host's parts that need no display: its command line, the mouse as a finger on
// the UI, and the frame-time figures.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "host/window/FrameStats.h"
#include "host/window/PointerRouter.h"
#include "host/window/WindowOptions.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec2;
using host::window::WindowOptions;

TEST(WindowOptions, ParsesWhatItKnowsAndNamesWhatItRefuses) {
  WindowOptions o;
  std::string error;
  ASSERT_TRUE(host::window::parseWindowArgs({"--screenshot", "a.png", "--scene", "KRV_MainMenu", "--size", "1560x720"}, o, error))
      << error;
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.scene, "KRV_MainMenu");
  EXPECT_EQ(o.width, 1560);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.frames, 60) << "a screenshot renders 60 frames unless told";

  WindowOptions play;
  ASSERT_TRUE(host::window::parseWindowArgs({}, play, error));
  EXPECT_EQ(play.frames, -1) << "playing runs until the window closes";
  EXPECT_TRUE(play.screenshot.empty());

  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--size", "1280"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "10x720"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "1280x720x3"}, "--size needs WIDTHxHEIGHT"},
      {{"--frames", "0"}, "--frames needs a whole number"},
      {{"--frames", "12abc"}, "--frames needs a whole number"},
      {{"--screenshot"}, "--screenshot needs a PNG file"},
      {{"--bogus"}, "unknown argument --bogus"},
  };
  for (const auto& c : bad) {
    WindowOptions w;
    std::string e;
    EXPECT_FALSE(host::window::parseWindowArgs(c.args, w, e)) << c.message;
    EXPECT_EQ(e.rfind(c.message, 0), 0u) << e;
  }
}

TEST(FrameStats, QuantilesByNearestRankLeavingOutTheFirstInterval) {
  host::window::FrameStats s;
  EXPECT_EQ(s.workMs(0.5), 0);
  // Work 1..100 ms; intervals: a long first one (no predecessor) then 16 ms, one 40 ms hitch.
  for (int i = 1; i <= 100; ++i) s.add(i / 1000.0, i == 1 ? 5.0 : (i == 50 ? 0.040 : 0.016));
  EXPECT_DOUBLE_EQ(s.workMs(0.5), 50);
  EXPECT_DOUBLE_EQ(s.workMs(0.99), 99);
  EXPECT_DOUBLE_EQ(s.intervalMs(0.5), 16);
  EXPECT_DOUBLE_EQ(s.intervalMs(1.0), 40) << "the first frame's interval is not a frame time";
  EXPECT_NE(s.summary().find("work median 50.00 ms, p99 99.00 ms"), std::string::npos) << s.summary();
}

int clicks = 0;

class PointerProbe : public engine::Component {
  KRV_COMPONENT(PointerProbe)
 public:
  void hit() { ++clicks; }
};
KRV_REGISTER(PointerProbe, engine::Component)
void PointerProbe::reflect(engine::TypeBuilder<PointerProbe>& t) { t.op("Hit", &PointerProbe::hit); }

class PointerRouterTest : public krv::test::EngineFixture {
 protected:
  PointerRouterTest() {
    clicks = 0;
    engine::GameObject* canvas = eng().createObject("Canvas");
    canvas->addComponent<engine::ui::Canvas>();
    canvas->addComponent<engine::ui::RectTransform>();
    engine::GameObject* play = eng().createObject("Play", &canvas->transform());
    auto* rt = play->addComponent<engine::ui::RectTransform>();
    rt->sizeDelta = {200, 100};  // the middle of the screen: x 540..740, y 310..410 of 1280×720
    play->addComponent<engine::ui::Image>();
    play->addComponent<PointerProbe>();
    button = play->addComponent<engine::ui::Button>();
    button->onClick.push_back({play, "", "Hit", {}});
    frames(1);
  }
  Vec2 at(float x, float y) const { return Vec2(x, y) / screen; }
  engine::InputDevices& devices() { return eng().service<engine::Input>().devices(); }

  const Vec2 screen{1280, 720};
  host::window::PointerRouter router;
  engine::ui::Button* button = nullptr;
};

TEST_F(PointerRouterTest, AReleaseOnThePressedButtonClicksItOnce) {
  router.press(eng(), at(640, 360), screen, {});
  EXPECT_TRUE(button->pressed);
  EXPECT_EQ(clicks, 0) << "a press alone does not click";
  router.move(eng(), at(650, 365), screen);
  router.release(eng(), at(650, 365), screen);
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouterTest, DraggingOffTheButtonBeforeReleasingCancelsTheClick) {
  router.press(eng(), at(640, 360), screen, {});
  router.move(eng(), at(100, 100), screen);
  EXPECT_FALSE(button->pressed) << "shown released while the pointer is off it";
  router.release(eng(), at(100, 100), screen);
  EXPECT_EQ(clicks, 0);
  // A press that starts off the button and ends on it clicks nothing either.
  router.press(eng(), at(100, 100), screen, {});
  router.release(eng(), at(640, 360), screen);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRouterTest, ThePointerIsTouchZeroForTheOnScreenControls) {
  router.press(eng(), at(100, 100), screen, {});
  router.move(eng(), at(200, 100), screen);
  ASSERT_EQ(devices().touches().size(), 1u);
  EXPECT_EQ(devices().touches()[0].id, 0);
  EXPECT_NEAR(devices().touches()[0].position.x, 200.f / 1280.f, 1e-6);
  router.release(eng(), at(200, 100), screen);
  EXPECT_TRUE(devices().touches().empty());
  ASSERT_EQ(devices().touchEvents().size(), 3u);
  EXPECT_EQ(devices().touchEvents()[2].phase, engine::TouchPhase::Ended);
}

TEST_F(PointerRouterTest, AnOverlayThatTakesThePressHidesItFromTheGame) {
  Vec2 seen{-1.f};
  router.press(eng(), at(640, 360), screen, [&](Vec2 px) {
    seen = px;
    return true;
  });
  EXPECT_EQ(seen, Vec2(640, 360)) << "the overlay gets framebuffer pixels";
  EXPECT_FALSE(button->pressed);
  router.release(eng(), at(640, 360), screen);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(devices().touchEvents().empty());
}

TEST_F(PointerRouterTest, ADisabledButtonIsNotPressed) {
  button->interactable = false;
  router.press(eng(), at(640, 360), screen, {});
  EXPECT_FALSE(button->pressed);
  router.release(eng(), at(640, 360), screen);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
