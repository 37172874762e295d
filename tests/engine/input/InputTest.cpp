/*
 * Tests how raw keyboard, mouse, pad and touch events become named buttons and axes. A test binds
 * names to sources with a JSON text, feeds events to the InputDevices, runs frames, and then asks
 * Input for values by name. Events show in the named values only after a frame has run, and a
 * button's down and up edges last for one frame, so the order of events, frames and checks matters
 * throughout. Touch tests also build a canvas with joysticks, buttons or look areas, which turn
 * fingers into the "touch:" sources that the bindings name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/input/TouchLookArea.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiPlace.h"

using engine::Input;
using engine::Json;
using engine::Key;
using engine::PadAxis;
using engine::PadButton;
using engine::Vec2;
using engine::ui::Canvas;
using engine::ui::RectTransform;

// Gives each test short ways to reach the Input service, its devices and the touch controls. The
// engine, the stepping of frames and the log check come from the base fixture.
class InputTest : public krv::test::EngineFixture {
 protected:
  Input& in() { return eng().service<Input>(); }
  engine::InputDevices& dev() { return in().devices(); }
  // Takes the same JSON form as the input settings, so errors are reported under the path
  // settings/input.json even for text written in a test.
  void bind(const char* json) { in().configure(Json::parse(json)); }

  // A 1280 x 720 screen showing a canvas of the same reference size: canvas units are pixels.
  void makeCanvas() {
    // The screen size equals the canvas's reference size, which is what lets the tests write
    // positions and finger movements in pixels and expect them back unscaled.
    eng().sharedValues<Canvas::Shared>().screenSize = {1280, 720};
    canvas = eng().createObject("HUD");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<Canvas>();
  }
  /// A control's rectangle anchored at the canvas's lower-left corner, centred at `centre` (canvas units).
  template <class T>
  T* control(const char* name, Vec2 centre, Vec2 size) {
    // Dereferences the canvas, so makeCanvas must have run before the first control is placed.
    return krv::test::placeRect(eng(), name, *canvas, centre, size)->addComponent<T>();
  }
  // Touch events take positions as fractions of the screen: canvas point (640, 360) becomes (0.5,
  // 0.5).
  static Vec2 screen(Vec2 canvasPoint) { return canvasPoint / Vec2(1280, 720); }

  // Null until makeCanvas sets it.
  engine::GameObject* canvas = nullptr;
};

TEST_F(InputTest, ButtonEdgesFromTwoSourcesOfOneName) {
  bind(R"({"inputs": [{"name": "Jump", "positive": ["key:space", "pad:A"]}]})");
  // The steps build on each other, since a source keeps its state until a later step changes it.
  // The name is held while at least one source is down, so the down edge comes with the first
  // press and the up edge with the last release, not when pad A joins or space lifts.
  struct Step {
    const char* what;
    int space, padA;  // 1 down, 0 up, -1 unchanged
    bool held, down, up;
  } steps[] = {
      {"idle", -1, -1, false, false, false},
      {"space pressed", 1, -1, true, true, false},
      {"space kept", -1, -1, true, false, false},
      {"pad A joins", -1, 1, true, false, false},
      {"space lifts, A still down", 0, -1, true, false, false},
      {"A lifts", -1, 0, false, false, true},
      {"after release", -1, -1, false, false, false},
      {"A pressed alone", -1, 1, true, true, false},
      {"A lifts", -1, 0, false, false, true},
  };
  for (const Step& s : steps) {
    if (s.space >= 0) dev().setKey(Key::Space, s.space == 1);
    if (s.padA >= 0) dev().setPadButton(PadButton::A, s.padA == 1);
    frames(1);
    EXPECT_EQ(in().button("Jump"), s.held) << s.what;
    EXPECT_EQ(in().buttonDown("Jump"), s.down) << s.what;
    EXPECT_EQ(in().buttonUp("Jump"), s.up) << s.what;
  }
}

TEST_F(InputTest, TapBetweenTwoFramesShowsDownAndUpInOneFrame) {
  bind(R"({"inputs": [{"name": "Fire", "positive": ["mouse:left"]}]})");
  frames(1);
  // Press and release both arrive before the next frame. Looking only at the final state would
  // lose the tap, so both edges must be kept while the button itself already reads as up.
  dev().setMouseButton(engine::MouseButton::Left, true);
  dev().setMouseButton(engine::MouseButton::Left, false);
  frames(1);
  EXPECT_TRUE(in().buttonDown("Fire"));
  EXPECT_TRUE(in().buttonUp("Fire"));
  EXPECT_FALSE(in().button("Fire"));
  frames(1);
  EXPECT_FALSE(in().buttonDown("Fire"));
  EXPECT_FALSE(in().buttonUp("Fire"));
}

TEST_F(InputTest, NamesNobodyBindsReadAsIdle) {
  bind(R"({"inputs": [{"name": "Jump", "positive": ["key:space"]}]})");
  // Space is held so that "jump" would read as pressed if names were matched without regard to
  // case.
  dev().setKey(Key::Space, true);
  frames(1);
  for (const char* name : {"Fly", "", "jump"}) {
    EXPECT_FALSE(in().button(name)) << name;
    EXPECT_FALSE(in().buttonDown(name)) << name;
    EXPECT_EQ(in().axis(name), 0.f) << name;
    EXPECT_EQ(in().axisRaw(name), 0.f) << name;
  }
}

TEST_F(InputTest, KeyAxisSmoothsTowardsItsTargetAndRawDoesNot) {
  // Sensitivity 3 and gravity 6 per second: 10 frames of 1/60 s move 0.5 up or 1.0 down.
  bind(R"({"inputs": [{"name": "Horizontal", "positive": ["key:d"], "negative": ["key:a"],
                        "sensitivity": 3, "gravity": 6, "snap": true}]})");
  // Key::None leaves the keys as they are, so each step starts from the state and axis value the
  // one before it left.
  struct Step {
    const char* what;
    Key press, release;
    int frames;
    float axis, raw;
  } steps[] = {
      {"d held 10 frames", Key::D, Key::None, 10, 0.5f, 1.f},
      {"d held 30 more", Key::None, Key::None, 30, 1.f, 1.f},
      {"released, 5 frames of gravity", Key::None, Key::D, 5, 0.5f, 0.f},
      {"a pressed snaps through 0", Key::A, Key::None, 1, -0.05f, -1.f},
      {"both held cancel out", Key::D, Key::None, 60, 0.f, 0.f},
  };
  // Forty frames at 3 per second would reach 2, but the value stops at 1. Five frames of gravity
  // then take off 6 * 5 / 60 = 0.5. Pressing the opposite key drops the remaining 0.5 to 0 at once
  // because of "snap", and one frame moves it by 3 / 60 to -0.05. With both keys down the target
  // is 0.
  for (const Step& s : steps) {
    if (s.press != Key::None) dev().setKey(s.press, true);
    if (s.release != Key::None) dev().setKey(s.release, false);
    frames(s.frames);
    EXPECT_NEAR(in().axis("Horizontal"), s.axis, 1e-4) << s.what;
    EXPECT_EQ(in().axisRaw("Horizontal"), s.raw) << s.what;
  }
}

TEST_F(InputTest, AnalogAxisAppliesDeadZoneInvertAndSensitivity) {
  bind(R"({"inputs": [{"name": "Look", "axis": "pad:Right Stick X", "dead": 0.2, "sensitivity": 2},
                      {"name": "Pitch", "axis": "pad:Right Stick Y", "invert": true},
                      {"name": "Mouse X", "axis": "mouse:X", "sensitivity": 0.1},
                      {"name": "Dpad", "axis": "pad:Dpad X"}]})");
  // What remains outside the dead zone is stretched back to the full range: 0.6 gives (0.6 - 0.2)
  // / (1 - 0.2) = 0.5 raw, and sensitivity 2 makes it 1. The raw value has the dead zone applied
  // but not the sensitivity. A stick value of 5 is first clamped to 1.
  struct Case {
    float stick;
    float look, lookRaw;
  } cases[] = {{0.1f, 0, 0}, {-0.19f, 0, 0}, {0.6f, 1.f, 0.5f}, {-1.f, -2.f, -1.f}, {5.f, 2.f, 1.f}};
  for (const Case& c : cases) {
    dev().setPadAxis(PadAxis::RightStickX, c.stick);
    dev().setPadAxis(PadAxis::RightStickY, c.stick);
    frames(1);
    EXPECT_NEAR(in().axis("Look"), c.look, 1e-5) << c.stick;
    EXPECT_NEAR(in().axisRaw("Look"), c.lookRaw, 1e-5) << c.stick;
    // Pitch sets no dead zone, so even 0.1 comes through, as -0.1.
    EXPECT_NEAR(in().axis("Pitch"), -std::clamp(c.stick, -1.f, 1.f), 1e-5) << c.stick;
  }
  // Two movements in one frame add up before the sensitivity applies: (30 + 10) * 0.1 = 4.
  dev().addMouseDelta({30, -4});
  dev().addMouseDelta({10, 0});
  dev().setPadButton(PadButton::DpadLeft, true);
  frames(1);
  EXPECT_NEAR(in().axis("Mouse X"), 4.f, 1e-5) << "movement since the last frame, summed";
  // An axis source can also be made of buttons: the left button of the pad's cross gives -1.
  EXPECT_EQ(in().axis("Dpad"), -1.f);
  frames(1);
  EXPECT_EQ(in().axis("Mouse X"), 0.f) << "no movement in this frame";
}

TEST_F(InputTest, SeveralEntriesOfOneAxisGiveTheValueFarthestFromZero) {
  bind(R"({"inputs": [{"name": "Horizontal", "positive": ["key:d"], "negative": ["key:a"]},
                      {"name": "Horizontal", "axis": "pad:Left Stick X"}]})");
  dev().setPadAxis(PadAxis::LeftStickX, 0.4f);
  frames(1);
  EXPECT_NEAR(in().axis("Horizontal"), 0.4f, 1e-6);
  // The key gives -1 and the stick still gives 0.4. The key wins by size, and the two are not
  // added to -0.6. The entry names no sensitivity, and the key's value is complete after a single
  // frame.
  dev().setKey(Key::A, true);
  frames(1);
  EXPECT_EQ(in().axis("Horizontal"), -1.f);
}

TEST_F(InputTest, BadEntriesAreLoggedAndTheRestStillWork) {
  bind(R"({"inputs": [{"positive": ["key:q"]},
                      {"name": "Jump", "positive": ["key:spcae", "key:space", 7]},
                      {"name": "Run", "axis": "pad:Left Stick Z"},
                      {"name": "Both", "axis": "pad:Left Stick X", "positive": ["key:b"]},
                      {"name": "Walk", "positive": ["key:w"], "gravity": "fast", "dead": 4}]})");
  // Each message holds the path to the faulty value within the JSON and, where there is one, the
  // entry's name. One mistake can lead to two lines: entry 2 names an unknown axis and is then
  // left with no source.
  for (const char* line :
       {"error: settings/input.json: /inputs/0: needs a \"name\"",
        "error: settings/input.json: /inputs/1/positive/0 (Jump): unknown key \"spcae\"",
        "error: settings/input.json: /inputs/1/positive/2 (Jump): expected a source text, got 7",
        "error: settings/input.json: /inputs/2/axis (Run): unknown pad button or axis \"Left Stick Z\"",
        "error: settings/input.json: /inputs/2 (Run): binds no source",
        "error: settings/input.json: /inputs/3 (Both): has both an axis and buttons; use one entry for each",
        "error: settings/input.json: /inputs/4/gravity (Walk): must be a number from 0.000000 to 1000000.000000, got \"fast\""})
    EXPECT_TRUE(logHas(line)) << line;
  dev().setKey(Key::Space, true);
  dev().setKey(Key::W, true);
  frames(1);
  // Jump still works through "key:space", although the sources on both sides of it in the list
  // were refused.
  EXPECT_TRUE(in().button("Jump"));
  EXPECT_TRUE(in().button("Walk"));
  EXPECT_EQ(in().axis("Walk"), 1.f) << "the refused gravity and dead zone keep their defaults";

  // Settings whose root is not an object are reported too, with "/" as the path.
  in().configure(Json::array());
  EXPECT_TRUE(logHas("error: settings/input.json: /: must be an object"));
}

TEST_F(InputTest, ScriptSourceHoldsAnyNameAndSetsBothAxes) {
  bind(R"({"inputs": [{"name": "Fire", "positive": ["key:f"]}]})");
  // No binding names "Toggle Camera", so a script can drive a name that the settings do not have.
  // The state stays set until the script changes it, and the edges appear in the frame after each
  // change.
  in().setScriptButton("Toggle Camera", true);
  frames(1);
  EXPECT_TRUE(in().buttonDown("Toggle Camera"));
  frames(1);
  EXPECT_TRUE(in().button("Toggle Camera"));
  EXPECT_FALSE(in().buttonDown("Toggle Camera"));
  in().setScriptButton("Toggle Camera", false);
  frames(1);
  EXPECT_TRUE(in().buttonUp("Toggle Camera"));

  in().setScriptAxis("Vertical", 0.75f);
  frames(1);
  // A script's axis value arrives in full in one frame, with no smoothing, and the raw value is
  // the same.
  EXPECT_EQ(in().axis("Vertical"), 0.75f);
  EXPECT_EQ(in().axisRaw("Vertical"), 0.75f);
  in().setScriptAxis("Vertical", 0);
  frames(1);
  EXPECT_EQ(in().axis("Vertical"), 0.f);
}

TEST_F(InputTest, JoystickFollowsTheFingerWithinItsRadiusAndReturnsToZero) {
  bind(R"({"inputs": [{"name": "Joystick Move X", "axis": "touch:Move X"},
                      {"name": "Joystick Move Y", "axis": "touch:Move Y"}]})");
  makeCanvas();
  auto* stick = control<engine::TouchJoystick>("Stick", {200, 200}, {200, 200});  // radius 100
  auto* knob = eng().createObject("Knob", &stick->transform())->addComponent<RectTransform>();
  // The stick moves this rectangle to show where the finger pulls, in canvas units from its own
  // centre.
  stick->handle = knob;
  // Axes are the finger's offset from the stick's centre divided by the radius: (250 - 200) / 100
  // = 0.5. An offset longer than the radius keeps its direction and is cut to length 1, so (300,
  // 400), of length 500, gives (0.6, 0.8).
  struct Step {
    const char* what;
    Vec2 finger;  // canvas units
    Vec2 axes;
  } steps[] = {
      {"down at the centre", {200, 200}, {0, 0}},
      {"half way right", {250, 200}, {0.5f, 0}},
      {"down and left", {150, 125}, {-0.5f, -0.75f}},
      {"past the rim, clamped", {200 + 300, 200 + 400}, {0.6f, 0.8f}},
      {"off the stick's rectangle, still held", {640, 200}, {1, 0}},
  };
  bool first = true;
  for (const Step& s : steps) {
    // One finger makes the whole journey: it goes down once and then only moves, which is why it
    // stays with the stick after leaving its rectangle.
    if (first) dev().touchDown(3, screen(s.finger));
    else dev().touchMove(3, screen(s.finger));
    first = false;
    frames(1);
    EXPECT_NEAR(in().axis("Joystick Move X"), s.axes.x, 1e-4) << s.what;
    EXPECT_NEAR(in().axis("Joystick Move Y"), s.axes.y, 1e-4) << s.what;
    // The knob follows the clamped value, so it stays within 100 units of the centre even when the
    // finger is farther away.
    EXPECT_NEAR(knob->anchoredPosition.x, s.axes.x * 100, 1e-2) << s.what;
  }
  dev().touchUp(3);
  frames(1);
  EXPECT_EQ(in().axis("Joystick Move X"), 0.f);
  EXPECT_EQ(in().axis("Joystick Move Y"), 0.f);
  EXPECT_EQ(knob->anchoredPosition, Vec2(0, 0));

  dev().touchDown(4, screen({640, 600}));  // nowhere near the stick
  dev().touchMove(4, screen({250, 200}));  // slides onto it
  frames(1);
  EXPECT_EQ(in().axis("Joystick Move X"), 0.f) << "a finger belongs to the control it went down on";
}

TEST_F(InputTest, FingersOnJoystickAndFireButtonWorkTogether) {
  bind(R"({"inputs": [{"name": "Joystick Move X", "axis": "touch:Move X"},
                      {"name": "Fire", "positive": ["touch:Fire", "key:left ctrl"]}]})");
  makeCanvas();
  control<engine::TouchJoystick>("Stick", {200, 200}, {200, 200});
  // The control name set here is what the source "touch:Fire" in the binding refers to.
  control<engine::TouchButton>("FireButton", {1130, 150}, {120, 120})->control = "Fire";

  // All three events fall into one frame. The stick must use the finger's latest position, (280 -
  // 200) / 100 = 0.8, while the second finger goes to the button.
  dev().touchDown(1, screen({200, 200}));
  dev().touchMove(1, screen({280, 200}));
  dev().touchDown(2, screen({1130, 150}));
  frames(1);
  EXPECT_NEAR(in().axis("Joystick Move X"), 0.8f, 1e-4);
  EXPECT_TRUE(in().buttonDown("Fire"));

  dev().touchMove(2, screen({900, 400}));  // the fire finger wanders off the button
  dev().touchMove(1, screen({150, 200}));
  frames(1);
  EXPECT_TRUE(in().button("Fire")) << "still the button's finger";
  EXPECT_NEAR(in().axis("Joystick Move X"), -0.5f, 1e-4);

  dev().touchUp(2);
  frames(1);
  EXPECT_TRUE(in().buttonUp("Fire"));
  EXPECT_NEAR(in().axis("Joystick Move X"), -0.5f, 1e-4) << "lifting the other finger leaves the stick alone";

  // Both points lie within the button's 120 by 120 rectangle. Lifting finger 5 must not release
  // the button while finger 6 is still down.
  dev().touchDown(5, screen({1130, 150}));
  dev().touchDown(6, screen({1135, 155}));
  dev().touchUp(5);
  frames(1);
  EXPECT_TRUE(in().button("Fire")) << "held until the last finger on it lifts";
  dev().touchUp(6);
  dev().touchUp(1);
  frames(1);
  EXPECT_FALSE(in().button("Fire"));
  EXPECT_EQ(in().axis("Joystick Move X"), 0.f);
}

TEST_F(InputTest, TouchGoesToTheTopmostControlAndDisabledControlsLetGo) {
  bind(R"({"inputs": [{"name": "Fire", "positive": ["touch:Fire"]}, {"name": "Jump", "positive": ["touch:Jump"]}]})");
  makeCanvas();
  auto* fire = control<engine::TouchButton>("Fire", {640, 360}, {200, 200});
  fire->control = "Fire";
  auto* jump = control<engine::TouchButton>("Jump", {640, 360}, {100, 100});  // later: drawn over Fire
  jump->control = "Jump";
  dev().touchDown(1, screen({640, 360}));
  // Fire spans 540 to 740 across and 260 to 460 up, and Jump spans 590 to 690 and 310 to 410. This
  // point lies outside Jump, so Fire is held by this finger and not by the one at the centre.
  dev().touchDown(2, screen({560, 300}));  // on Fire only
  frames(1);
  EXPECT_TRUE(in().button("Jump"));
  EXPECT_TRUE(in().button("Fire"));

  // Finger 1 is still down, so the release seen here comes from disabling the control and not from
  // a touch event.
  jump->setEnabled(false);
  frames(1);
  EXPECT_FALSE(in().button("Jump"));
  EXPECT_TRUE(in().buttonUp("Jump"));
  jump->setEnabled(true);
  frames(1);
  EXPECT_FALSE(in().button("Jump")) << "the finger it lost does not come back";
}

TEST_F(InputTest, TheControlOnTopByCanvasOrderAndSceneOrderTakesTheFinger) {
  bind(R"({"inputs": [{"name": "Fire", "positive": ["touch:Fire"]}, {"name": "Jump", "positive": ["touch:Jump"]},
                      {"name": "Pause", "positive": ["touch:Pause"]}]})");
  makeCanvas();
  auto* jump = control<engine::TouchButton>("Jump", {640, 360}, {100, 100});
  jump->control = "Jump";
  control<engine::TouchButton>("Fire", {640, 360}, {200, 200})->control = "Fire";
  // Touches the centre of the screen with a new finger and returns the name that took it, or an
  // empty text. Fire is asked first, then Jump, then Pause, so the answer "Pause" also shows that
  // the other two were not held. The frame after the lift clears the state for the next tap.
  auto tap = [&](int id) {
    dev().touchDown(id, screen({640, 360}));
    frames(1);
    std::string held = in().button("Fire") ? "Fire" : in().button("Jump") ? "Jump" : in().button("Pause") ? "Pause" : "";
    dev().touchUp(id);
    frames(1);
    return held;
  };
  EXPECT_EQ(tap(1), "Fire") << "the later sibling";
  jump->transform().setSiblingIndex(1);
  EXPECT_EQ(tap(2), "Jump") << "moved after Fire, drawn over it";
  // A canvas made later but sorted lower lies under; sorted higher it lies over.
  auto* lower = eng().createObject("Lower");
  lower->addComponent<RectTransform>();
  auto* lowerCanvas = lower->addComponent<Canvas>();
  lowerCanvas->sortingOrder = -1;
  auto* pause = eng().createObject("Pause", &lower->transform());
  // Only the size is set. With the default anchors and position the 300 by 300 rectangle still
  // lies under the tap at the centre of the screen.
  pause->addComponent<RectTransform>()->sizeDelta = {300, 300};
  pause->addComponent<engine::TouchButton>()->control = "Pause";
  EXPECT_EQ(tap(3), "Jump");
  lowerCanvas->sortingOrder = 1;
  EXPECT_EQ(tap(4), "Pause");
}

TEST_F(InputTest, EverySceneStartsWithThePointerFree) {
  in().setPointerCaptured(true);
  frames(2);
  EXPECT_TRUE(in().pointerCaptured()) << "held from frame to frame";
  // Any scene will do, an empty one included: the engine's tests load no game content.
  eng().setSceneLoader([](engine::Engine&, const engine::SceneRequest&) {});
  eng().loadScene("Next");
  frames(1);
  EXPECT_FALSE(in().pointerCaptured());
}

TEST_F(InputTest, LookAreaTurnsThisFramesDragIntoLookAxes) {
  bind(R"({"inputs": [{"name": "Joystick Look X", "axis": "touch:Look X"},
                      {"name": "Joystick Look Y", "axis": "touch:Look Y"}]})");
  makeCanvas();
  auto* area = control<engine::TouchLookArea>("Look", {960, 360}, {640, 720});
  area->sensitivity = 0.5f;
  // Touching down is not a movement, so the first frame must read 0. Only later moves turn the
  // view.
  dev().touchDown(9, screen({900, 300}));
  frames(1);
  EXPECT_EQ(in().axis("Joystick Look X"), 0.f);
  // Two moves within one frame are summed: (20, -10) and (20, 10) make (40, 0), and sensitivity
  // 0.5 turns that into 20 and 0.
  dev().touchMove(9, screen({920, 290}));
  dev().touchMove(9, screen({940, 300}));
  frames(1);
  EXPECT_NEAR(in().axis("Joystick Look X"), 20.f, 1e-3);  // 40 units right
  EXPECT_NEAR(in().axis("Joystick Look Y"), 0.f, 1e-3);
  frames(1);
  EXPECT_EQ(in().axis("Joystick Look X"), 0.f) << "no movement, no turn";
  // Down the screen is negative: 100 units down times 0.5 gives -50.
  dev().touchMove(9, screen({940, 200}));
  frames(1);
  EXPECT_NEAR(in().axis("Joystick Look Y"), -50.f, 1e-3);
}

TEST_F(InputTest, ThePlayersLookSpeedsScaleTheMouseAndEveryLookArea) {
  bind(R"({"inputs": [{"name": "Mouse X", "axis": "mouse:X"}, {"name": "Wheel", "axis": "mouse:Scroll Wheel"},
                      {"name": "Joystick Look X", "axis": "touch:Look X"}]})");
  makeCanvas();
  auto* area = control<engine::TouchLookArea>("Look", {960, 360}, {640, 720});
  area->sensitivity = 0.5f;
  in().setMouseSpeed(2.f);
  // The speed is shared by the look areas of this engine and multiplies each one's own
  // sensitivity.
  engine::TouchLookArea::shared(eng()).speed = 3.f;
  // Zero, a negative number and NaN are ignored, and the speed of 2 set before them stays.
  for (float refused : {0.f, -1.f, std::nanf("")}) in().setMouseSpeed(refused);
  EXPECT_EQ(in().mouseSpeed(), 2.f) << "only a positive number is a speed";
  // This mouse and wheel movement is used up by the two frames that follow. The checks at the end
  // therefore see only the second batch: 5 * 2 = 10 for the mouse, not 20.
  dev().addMouseDelta({5, 0});
  dev().addScroll(1.f);
  dev().touchDown(9, screen({900, 300}));
  frames(1);
  dev().touchMove(9, screen({940, 300}));
  frames(1);
  // 40 units of drag, times the area's 0.5, times the shared speed of 3, make 60.
  EXPECT_NEAR(in().axis("Joystick Look X"), 40.f * 0.5f * 3.f, 1e-3);
  dev().addMouseDelta({5, 0});
  dev().addScroll(1.f);
  frames(1);
  EXPECT_NEAR(in().axis("Mouse X"), 10.f, 1e-5);
  EXPECT_NEAR(in().axisRaw("Mouse X"), 10.f, 1e-5) << "the raw value too";
  EXPECT_NEAR(in().axisRaw("Wheel"), 1.f, 1e-5) << "the wheel is not a look";
}

TEST_F(InputTest, TheDeviceUsedLastIsKnown) {
  using engine::InputKind;
  EXPECT_EQ(dev().lastUsed(), InputKind::None);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*use)(engine::InputDevices&);
    InputKind kind;
  } cases[] = {
      {"a finger", [](engine::InputDevices& d) { d.touchDown(1, {0.5f, 0.5f}); }, InputKind::Touch},
      {"a key", [](engine::InputDevices& d) { d.setKey(Key::W, true); }, InputKind::KeyboardMouse},
      {"a pad button", [](engine::InputDevices& d) { d.setPadButton(PadButton::A, true); }, InputKind::Gamepad},
      {"a stick resting off centre", [](engine::InputDevices& d) { d.setPadAxis(PadAxis::LeftStickX, 0.3f); }, InputKind::Gamepad},
      {"the mouse moved", [](engine::InputDevices& d) { d.addMouseDelta({3, 0}); }, InputKind::KeyboardMouse},
      {"a stick resting off centre again", [](engine::InputDevices& d) { d.setPadAxis(PadAxis::LeftStickX, 0.3f); },
       InputKind::KeyboardMouse},
      {"a stick pushed", [](engine::InputDevices& d) { d.setPadAxis(PadAxis::LeftStickX, -0.8f); }, InputKind::Gamepad},
      {"the mouse's button as finger 0", [](engine::InputDevices& d) { d.touchDown(engine::kMouseFinger, {0.5f, 0.5f}); },
       InputKind::KeyboardMouse},
  };
  // No frame is run: the last used device changes as soon as the event arrives. The order of the
  // cases matters, since each starts from the kind the one before it left. A stick at 0.3 does not
  // take over from the mouse, while one pushed to -0.8 does. A touch with the mouse's finger
  // number counts as mouse use.
  for (const Case& c : cases) {
    c.use(dev());
    EXPECT_EQ(dev().lastUsed(), c.kind) << c.what;
  }
}

TEST_F(InputTest, ShippedSettingsGiveEveryGameInputATouchButton) {
  // Uses the settings shipped with the game instead of a text in the test, so a name in the list
  // that lost its "touch:" source fails here.
  in().configure(eng().settings("input"));
  makeCanvas();
  const char* buttons[] = {"Fire", "Jump", "Crouch", "Prone", "Sprint", "Zoom", "Reload", "Use", "Toggle Camera",
                           "Lean Left", "Lean Right", "Throw Grenade", "Melee Attack", "Pause", "Select Next Weapon",
                           "Select Previous Weapon", "Holster Weapon", "Drop Weapon", "Fire Mode", "Select Grenade",
                           "Move Forward", "Move Back", "Strafe Left", "Strafe Right", "Enter Vehicle"};
  int id = 0;
  for (const char* name : buttons) {
    auto* b = control<engine::TouchButton>(name, {640, 360}, {50, 50});
    b->control = name;
    // Each touch gets a finger number of its own, so no control can inherit a finger from the one
    // before it.
    dev().touchDown(++id, screen({640, 360}));
    frames(1);
    EXPECT_TRUE(in().buttonDown(name)) << name;
    dev().touchUp(id);
    // The controls all sit at the same place, so each is switched off before the next one is made.
    b->gameObject().setActive(false);
    frames(1);
    EXPECT_FALSE(in().button(name)) << name;
  }
  for (auto [name, value] : {std::pair{"Horizontal", 1.f}, std::pair{"Vertical", -1.f}}) {
    auto* b = control<engine::TouchButton>(name, {640, 360}, {50, 50});
    b->control = name;
    // A touch button can drive an axis as well: while it is held, the axis takes the button's
    // value, here 1 for Horizontal and -1 for Vertical.
    b->value = value;
    dev().touchDown(++id, screen({640, 360}));
    frames(1);
    EXPECT_EQ(in().axis(name), value) << name;
    dev().touchUp(id);
    b->gameObject().setActive(false);
  }
  // Covers the whole run, so a shipped entry that was refused when the settings were read fails
  // the test even if no button above uses it.
  for (auto& line : eng().log().lines()) EXPECT_EQ(line.find("error"), std::string::npos) << line;
}
