// Fingers and the mouse through the one router: the ad overlay first, then the touch controls
// and the Button under the finger; a release over the pressed button clicks it.
#include <gtest/gtest.h>

#include "engine/ads/AdScreen.h"
#include "engine/ads/AdsSdk.h"
#include "engine/input/Input.h"
#include "engine/input/TouchJoystick.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRouter.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiPlace.h"

namespace {

using engine::Vec2;
using engine::ui::Button;

// Names of the clicked objects in click order. It outlives a single test, so the fixture's
// constructor empties it; otherwise a click from one test would show up in the next.
std::vector<std::string> clicked;

// Receives the click callbacks: Hit is registered by name, and each call adds the name of the
// object it sits on, so a test sees which button fired, how often and in what order.
class RouterProbe : public engine::Component {
  KRV_COMPONENT(RouterProbe)
 public:
  void hit() { clicked.push_back(gameObject().name()); }
};
KRV_REGISTER(RouterProbe, engine::Component)
void RouterProbe::reflect(engine::TypeBuilder<RouterProbe>& t) { t.op("Hit", &RouterProbe::hit); }

// A canvas with two buttons that do not overlap, Play above Quit. Tests give positions in screen
// pixels through down, move and up, which call the router directly, so button state and clicks can
// be read without running a frame.
class PointerRouterTest : public krv::test::EngineFixture {
 protected:
  PointerRouterTest() {
    clicked.clear();
    canvas = eng().createObject("Canvas");
    canvas->addComponent<engine::ui::Canvas>();
    canvas->addComponent<engine::ui::RectTransform>();
    play = button("Play", {640, 360});  // x 540..740, y 310..410 of 1280x720
    quit = button("Quit", {640, 160});  // y 110..210
    frames(1);
  }
  Button* button(const char* name, Vec2 centre) {
    engine::GameObject* go = krv::test::placeRect(eng(), name, *canvas, centre, {200, 100});
    go->addComponent<engine::ui::Image>();
    go->addComponent<RouterProbe>();
    auto* b = go->addComponent<Button>();
    b->onClick.push_back({go, "", "Hit", {}});
    return b;
  }
  // The router takes positions as fractions of the screen together with its size in pixels: (640,
  // 360) becomes (0.5, 0.5).
  static Vec2 at(float x, float y) { return Vec2(x, y) / kScreen; }
  void down(int id, float x, float y) { router().fingerDown(id, at(x, y), kScreen); }
  void move(int id, float x, float y) { router().fingerMove(id, at(x, y), kScreen); }
  void up(int id, float x, float y) { router().fingerUp(id, at(x, y), kScreen); }
  engine::ui::PointerRouter& router() { return eng().service<engine::ui::PointerRouter>(); }
  engine::InputDevices& devices() { return eng().service<engine::Input>().devices(); }
  // Brings a full-screen ad up through the SDK's own steps: initialize, load, then show. The two
  // frames let the load be answered, since a show needs a loaded ad. The ad is still up on return.
  engine::ads::AdNetwork& showInterstitial() {
    auto& sdk = eng().service<engine::ads::AdsSdk>();
    auto& net = eng().service<engine::ads::AdNetwork>();
    net.setLatency(0);
    sdk.initialize();
    sdk.loadInterstitial("unit");
    frames(2);
    sdk.showInterstitial("unit");
    EXPECT_NE(net.showing(), nullptr);
    return net;
  }

  static constexpr Vec2 kScreen{1280, 720};
  engine::GameObject* canvas = nullptr;
  Button* play = nullptr;
  Button* quit = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(PointerRouterTest, AReleaseOnThePressedButtonClicksItOnce) {
  down(0, 640, 360);
  EXPECT_TRUE(play->pressed);
  EXPECT_TRUE(clicked.empty()) << "a press alone does not click";
  move(0, 650, 365);
  up(0, 650, 365);
  EXPECT_FALSE(play->pressed);
  EXPECT_EQ(clicked, Strings{"Play"});
}

TEST_F(PointerRouterTest, DraggingOffTheButtonShowsItReleasedAndALiftThereClicksNothing) {
  down(0, 640, 360);
  move(0, 100, 100);
  EXPECT_FALSE(play->pressed) << "shown released while the finger is off it";
  EXPECT_EQ(router().pressedBy(0), play) << "but the finger still owns it";
  up(0, 100, 100);
  // A press that starts off the button and ends on it clicks nothing either, nor one that
  // starts on one button and ends on another.
  down(0, 100, 100);
  up(0, 640, 360);
  down(0, 640, 160);
  up(0, 640, 360);
  EXPECT_TRUE(clicked.empty());
  // Off and back on before the lift: it clicks.
  down(0, 640, 360);
  move(0, 100, 100);
  move(0, 600, 350);
  EXPECT_TRUE(play->pressed);
  up(0, 600, 350);
  EXPECT_EQ(clicked, Strings{"Play"});
}

TEST_F(PointerRouterTest, EachFingerIsATouchOfItsOwnForTheOnScreenControls) {
  down(0, 100, 100);
  // Finger ids need not be consecutive: id 4 sits at index 1 of the touches, so an id must not be
  // used as an index.
  down(4, 900, 500);
  move(4, 1000, 500);
  ASSERT_EQ(devices().touches().size(), 2u);
  EXPECT_EQ(devices().touches()[1].id, 4);
  EXPECT_NEAR(devices().touches()[1].position.x, 1000.f / 1280.f, 1e-6);
  up(0, 120, 100);  // a lift somewhere new moves the touch there first
  // Lifted where it last moved to, so no extra Moved comes before its Ended, unlike finger 0,
  // which jumps from x 100 to 120.
  up(4, 1000, 500);
  EXPECT_TRUE(devices().touches().empty());
  using engine::TouchPhase;
  std::vector<std::pair<int, TouchPhase>> events;
  for (const auto& e : devices().touchEvents()) events.emplace_back(e.id, e.phase);
  const std::vector<std::pair<int, TouchPhase>> expected{{0, TouchPhase::Began}, {4, TouchPhase::Began},
                                                         {4, TouchPhase::Moved}, {0, TouchPhase::Moved},
                                                         {0, TouchPhase::Ended}, {4, TouchPhase::Ended}};
  EXPECT_EQ(events, expected);
}

TEST_F(PointerRouterTest, SeveralFingersEachKeepWhatTheyPressed) {
  down(1, 640, 360);  // Play
  down(2, 640, 160);  // Quit
  EXPECT_TRUE(play->pressed);
  EXPECT_TRUE(quit->pressed);
  move(1, 100, 100);
  EXPECT_FALSE(play->pressed);
  EXPECT_TRUE(quit->pressed) << "the other finger's button stays pressed";
  down(3, 650, 170);
  EXPECT_EQ(router().pressedBy(3), nullptr) << "a button another finger holds is not pressed twice";
  up(3, 650, 170);
  EXPECT_TRUE(clicked.empty()) << "nor clicked by the finger that did not press it";
  up(2, 640, 160);
  EXPECT_EQ(clicked, Strings{"Quit"});
  // Finger 1 still owns Play after its time at (100, 100), so coming back and lifting clicks. The
  // names follow the order of the lifts, not of the presses.
  move(1, 640, 360);
  up(1, 640, 360);
  EXPECT_EQ(clicked, (Strings{"Quit", "Play"}));
}

TEST_F(PointerRouterTest, AButtonThatCannotBeTappedIsNotPressed) {
  const struct {
    const char* what;
    void (*change)(Button&);
  } cases[] = {
      {"not interactable", [](Button& b) { b.interactable = false; }},
      {"disabled", [](Button& b) { b.setEnabled(false); }},
  };
  for (const auto& c : cases) {
    c.change(*play);
    down(0, 640, 360);
    EXPECT_FALSE(play->pressed) << c.what;
    up(0, 640, 360);
    EXPECT_TRUE(clicked.empty()) << c.what;
    // Both properties are restored whatever the row changed, so the next row starts from a button
    // that can be tapped.
    play->interactable = true;
    play->setEnabled(true);
  }
  // Becoming untappable while held: the lift clicks nothing.
  down(0, 640, 360);
  // The press was accepted, so this shows that the lift looks at interactable again and does not
  // rely on the state at press time.
  play->interactable = false;
  up(0, 640, 360);
  EXPECT_FALSE(play->pressed);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(PointerRouterTest, AFullScreenAdTakesEveryPressAndOnlyItsCloseControlEndsIt) {
  engine::ads::AdNetwork& net = showInterstitial();
  down(0, 640, 360);
  EXPECT_FALSE(play->pressed);
  EXPECT_TRUE(devices().touchEvents().empty()) << "the controls under the ad do not see the finger";
  move(0, 650, 360);
  up(0, 650, 360);
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(devices().touchEvents().empty());
  EXPECT_NE(net.showing(), nullptr) << "a press on the card is swallowed, not a close";

  const Vec2 close = engine::ads::AdScreen::closeArea(kScreen).center();
  down(0, close.x, close.y);
  // The ad ends on the press, before any lift. The rest of that finger's touch still belongs to
  // the ad, or the lift over Play below would reach the game.
  EXPECT_EQ(net.showing(), nullptr) << "the close control";
  up(0, 640, 360);
  EXPECT_TRUE(clicked.empty()) << "the finger that closed the ad lifts over a button: no click";
  down(0, 640, 360);
  up(0, 640, 360);
  EXPECT_EQ(clicked, Strings{"Play"}) << "the game is back";
}

TEST_F(PointerRouterTest, AnAdThatComesUpUnderAHeldFingerTakesItsLift) {
  down(0, 640, 360);
  // The press came before the ad, so the button has to lose it as well: pressed must end false,
  // and the lift must not click.
  showInterstitial();
  up(0, 640, 360);
  EXPECT_FALSE(play->pressed);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(PointerRouterTest, AStickAndAButtonWorkTogetherUnderTwoFingers) {
  eng().service<engine::Input>().configure(engine::Json::parse(R"({"inputs": [
      {"name": "Joystick Move X", "axis": "touch:Move X"}]})"));
  // The stick covers 100..300 on both axes. Finger 1 lands on its centre and moves 100 pixels
  // right, to its edge, which reads as a full 1 on the axis.
  krv::test::placeRect(eng(), "Stick", *canvas, {200, 200}, {200, 200})->addComponent<engine::TouchJoystick>();
  down(1, 200, 200);
  down(2, 640, 360);
  move(1, 300, 200);
  frames(1);
  EXPECT_NEAR(eng().service<engine::Input>().axis("Joystick Move X"), 1.f, 1e-5);
  EXPECT_TRUE(play->pressed);
  up(2, 640, 360);
  EXPECT_EQ(clicked, Strings{"Play"});
  frames(1);
  EXPECT_NEAR(eng().service<engine::Input>().axis("Joystick Move X"), 1.f, 1e-5) << "the stick kept its finger";
}

TEST_F(PointerRouterTest, DraggingAPressedButtonAllocatesNothing) {
  down(0, 640, 360);
  move(0, 641, 360);  // warm
  auto& input = eng().service<engine::Input>();
  // Created after the warm-up move, so whatever the first drag step sets up is not counted.
  krv::test::AllocationCounter counter;
  for (int i = 0; i < 100; ++i) {
    // x runs from 600 to 897 in steps of 3 and passes Play's right edge at 740 when i is 47 (741),
    // so moves on and off the button are both counted.
    move(0, 600.f + static_cast<float>(i) * 3.f, 360);
    // Input is run by itself and not through a full frame, so the work of other systems stays out
    // of the count.
    if (i % 8 == 7) input.run(eng(), engine::Phase::Input);  // a frame takes the moves so far
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_FALSE(play->pressed) << "the drag ended off the button";
}

}  // namespace
