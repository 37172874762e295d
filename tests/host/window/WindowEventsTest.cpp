// The window's own event path with real SDL events pushed into SDL's queue: touchscreen
// fingers (several at once), the mouse as finger 0, SDL's copies of one as the other ignored,
// the captured pointer as mouse look, keys, a gamepad, fullscreen and a resized window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/input/TouchLookArea.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRouter.h"
#include "engine/ui/RectTransform.h"
#include "host/window/GameWindow.h"
#include "tests/host/window/TestDisplay.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiPlace.h"

namespace {

using engine::Vec2;

// The probe is a component reached by the name of its method, so it counts in a global that the
// tests can read. SetUp sets it back to 0, or clicks of an earlier test would be counted again.
int clicks = 0;

// The target of the Play button's onClick. The button names its method as "Hit", so the name given
// in reflect and the one in SetUp must stay the same.
class EventProbe : public engine::Component {
  KRV_COMPONENT(EventProbe)
 public:
  void hit() { ++clicks; }
};
KRV_REGISTER(EventProbe, engine::Component)
void EventProbe::reflect(engine::TypeBuilder<EventProbe>& t) { t.op("Hit", &EventProbe::hit); }

// The tests use canvas units and window pixels as the same thing, which holds at this window size:
// a drag of 30 pixels is expected as 30 units.
constexpr int kW = 1280, kH = 720;

// Each test pushes SDL events with the helpers below, lets frame() carry them through the window
// into the engine, and then reads the input layer, the router or the Play button. The helpers take
// positions from the lower-left corner and turn them into SDL's own.
class WindowEventsTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    KRV_NEED_DISPLAY();
    ASSERT_TRUE(krvtest::sdlVideo()) << SDL_GetError();
    clicks = 0;
    host::window::WindowOptions options;
    options.width = kW;
    options.height = kH;
    window = std::make_unique<host::window::GameWindow>(options);
    // Pumping first brings the pending events into SDL's queue, where the flush can drop them.
    // Without it they would arrive later, in the middle of a test's own events.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the display said when the window appeared
    // Each name is bound to a single source, so a test can tell which path an event took: "Fire"
    // answers to the touch control alone and "Shoot" to the left mouse button alone.
    input().configure(engine::Json::parse(R"({"inputs": [
        {"name": "Joystick Move X", "axis": "touch:Move X"}, {"name": "Fire", "positive": ["touch:Fire"]},
        {"name": "Joystick Look X", "axis": "touch:Look X"},
        {"name": "Mouse X", "axis": "mouse:X"}, {"name": "Mouse Y", "axis": "mouse:Y"},
        {"name": "Shoot", "positive": ["mouse:left"]}, {"name": "Vertical", "positive": ["key:w"]},
        {"name": "Pad A", "positive": ["pad:A"]}, {"name": "Pad X", "axis": "pad:Left Stick X"}]})"));
    engine::GameObject* hud = eng().createObject("HUD");
    hud->addComponent<engine::ui::RectTransform>();
    hud->addComponent<engine::ui::Canvas>();
    // Centre and size give areas that don't overlap: Stick spans x 100 to 300, Fire 1075 to 1225
    // at the bottom right, Look 750 to 1250 above it, and Play 540 to 740 by 310 to 410. The
    // positions in the tests rely on these ranges.
    auto place = [&](const char* name, Vec2 centre, Vec2 size) { return krv::test::placeRect(eng(), name, *hud, centre, size); };
    place("Stick", {200, 200}, {200, 200})->addComponent<engine::TouchJoystick>();
    place("Fire", {1150, 150}, {150, 150})->addComponent<engine::TouchButton>()->control = "Fire";
    place("Look", {1000, 550}, {500, 300})->addComponent<engine::TouchLookArea>()->sensitivity = 1.f;
    engine::GameObject* play = place("Play", {640, 360}, {200, 100});
    play->addComponent<engine::ui::Image>();
    play->addComponent<EventProbe>();
    button = play->addComponent<engine::ui::Button>();
    button->onClick.push_back({play, "", "Hit", {}});
    // One step with the finished HUD before the first event, so the tests start from controls that
    // have been through a frame.
    window->step(eng(), kStep);
  }
  void TearDown() override { window.reset(); }

  engine::Input& input() { return eng().service<engine::Input>(); }
  engine::ui::PointerRouter& router() { return eng().service<engine::ui::PointerRouter>(); }
  // Pixels from the lower-left corner (as the canvas counts) to SDL's top-left window coordinates.
  static float sx(float x) { return x / kW; }
  // SDL gives fingers as fractions of the window with y downwards: 150 pixels from the bottom
  // becomes 1 - 150 / 720, about 0.79.
  static float sy(float y) { return 1.f - y / kH; }

  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on failure, so just 1 passes. A failed ASSERT here leaves this helper and marks the
  // test as failed, but the test body goes on.
  void finger(Uint32 type, SDL_TouchID touch, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = sx(x);
    e.tfinger.y = sy(y);
    e.tfinger.pressure = 1.f;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Mouse positions are whole window pixels, not fractions like a finger's, so only y is turned
  // over. `which` names the mouse: 0 stands for a real one, SDL_TOUCH_MOUSEID for SDL's copy of a
  // touch.
  void mouseButton(Uint32 type, Uint8 button, float x, float y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(kH - y);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // x and y are flipped like a button's, but dx and dy go in as SDL reports them, with y
  // downwards: a dy of -3 is a movement up.
  void mouseMotion(float x, float y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(kH - y);
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The scancode is the one part of the key symbol that is filled in, so a binding that looked at
  // the key's character instead of its position would find nothing.
  void key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  /// What a played frame does: the events, then the engine's step.
  void frame() {
    // Events come before the step, so the step already works with the input of this frame.
    ASSERT_TRUE(window->pumpEvents(eng()));
    window->step(eng(), kStep);
  }

  std::unique_ptr<host::window::GameWindow> window;
  engine::ui::Button* button = nullptr;
};

TEST_F(WindowEventsTest, FingersMoveLookFireAndTapAtOnce) {
  // SDL's ids are big arbitrary numbers, per touch device.
  const SDL_TouchID screen = 3;
  // The first two ids need more than 32 bits and the other two are small, so the window can use
  // none of them as an index and must keep their full width.
  const SDL_FingerID move = 0x7000000000001, fire = 0x7000000000002, tap = 42, look = 43;
  finger(SDL_FINGERDOWN, screen, move, 200, 200);
  // The stick's half width is 100, so a drag from its centre at 200 to 300 is full deflection, the
  // axis value 1 expected below.
  finger(SDL_FINGERMOTION, screen, move, 300, 200);
  finger(SDL_FINGERDOWN, screen, fire, 1150, 150);
  finger(SDL_FINGERDOWN, screen, tap, 640, 360);
  finger(SDL_FINGERDOWN, screen, look, 1000, 550);
  frame();
  // The drag gets a frame of its own because the look axis reports the movement of one frame: 1030
  // - 1000 = 30 at sensitivity 1.
  finger(SDL_FINGERMOTION, screen, look, 1030, 550);
  frame();
  EXPECT_NEAR(input().axis("Joystick Look X"), 30.f, 0.1f) << "canvas units dragged this frame";
  EXPECT_NEAR(input().axis("Joystick Move X"), 1.f, 1e-5);
  EXPECT_TRUE(input().button("Fire"));
  EXPECT_TRUE(button->pressed);
  // Lifted a little away from where it went down but still on the button, so the tap counts as a
  // click.
  finger(SDL_FINGERUP, screen, tap, 645, 362);
  frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(input().button("Fire")) << "the other fingers keep their controls";
  EXPECT_NEAR(input().axis("Joystick Move X"), 1.f, 1e-5);
  finger(SDL_FINGERUP, screen, fire, 1150, 150);
  finger(SDL_FINGERUP, screen, move, 300, 200);
  finger(SDL_FINGERUP, screen, look, 1030, 550);
  frame();
  EXPECT_FALSE(input().button("Fire"));
  EXPECT_EQ(input().axis("Joystick Move X"), 0.f);
  // Lifting a finger must also remove it from the device's list, or it would stay there as a touch
  // that nobody holds.
  EXPECT_TRUE(eng().service<engine::Input>().devices().touches().empty());
}

TEST_F(WindowEventsTest, TheMouseIsFingerZeroAndSdlsCopiesOfEitherAreIgnored) {
  mouseMotion(640, 360, 0, 0);
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360);
  frame();
  EXPECT_EQ(router().pressedBy(0), button);
  // The pointer moves 20 right and 10 up between press and release and stays within the button, so
  // it still clicks.
  mouseMotion(660, 370, 20, -10);
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 660, 370);
  frame();
  EXPECT_EQ(clicks, 1);

  // A finger on a touchscreen also comes as a mouse click from SDL, and a mouse as a finger.
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360, SDL_TOUCH_MOUSEID);
  // The false click aims at Play and the false finger at Fire, so whichever copy got through would
  // show at its own control.
  finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 1150, 150);
  frame();
  EXPECT_FALSE(button->pressed);
  EXPECT_FALSE(input().button("Fire"));
  EXPECT_FALSE(input().button("Shoot"));
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 640, 360, SDL_TOUCH_MOUSEID);
  frame();
  EXPECT_EQ(clicks, 1) << "one click, not two";
}

TEST_F(WindowEventsTest, ACapturedPointerIsRelativeMouseLookAndNoFinger) {
  input().setPointerCaptured(true);
  frame();  // the window obeys before its next events (SDL drops movement queued before)
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  // The two movements of a frame add up: 5 + 2 = 7 across, and -3 turns into 3 because the axis
  // counts upwards. The position stays on the Play button, so a pointer still treated as a finger
  // would press it.
  mouseMotion(640, 360, 5, -3);
  mouseMotion(640, 360, 2, 0);
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360);
  frame();
  EXPECT_NEAR(input().axisRaw("Mouse X"), 7.f, 1e-6) << "pixels moved since the last frame";
  EXPECT_NEAR(input().axisRaw("Mouse Y"), 3.f, 1e-6) << "y up";
  EXPECT_TRUE(input().button("Shoot")) << "the left button is a mouse button";
  EXPECT_FALSE(button->pressed) << "and presses nothing on the screen";
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 640, 360);
  frame();
  EXPECT_EQ(input().axisRaw("Mouse X"), 0.f) << "no movement this frame";
  EXPECT_EQ(clicks, 0);

  // Let go (a panel opened): the mouse is a finger again.
  input().setPointerCaptured(false);
  // No frame is needed between letting go and this press: the window takes up the new capture
  // state before it handles the events of the frame.
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360);
  frame();
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  EXPECT_TRUE(button->pressed);
  // Captured with the finger down: that press ends without a click.
  input().setPointerCaptured(true);
  // The release arrives when the pointer is already captured, so it is no longer a finger's
  // release over the button. The press must still end, or the button would stay down.
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 640, 360);
  frame();
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(clicks, 0);
}

TEST_F(WindowEventsTest, KeysByPositionAndTheGamepadReachTheInputLayer) {
  key(SDL_KEYDOWN, SDL_SCANCODE_W);
  frame();
  EXPECT_TRUE(input().button("Vertical"));
  key(SDL_KEYUP, SDL_SCANCODE_W);
  frame();
  EXPECT_FALSE(input().button("Vertical"));

  // Zeroed first, so callbacks and other unused fields stay empty. With the full count of
  // controller axes and buttons, the SDL_CONTROLLER_ constants can serve as the pad's own indices
  // below.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "krv test pad";
  // The keyboard half has run by now; where this skips, just the pad part goes untested.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) GTEST_SKIP() << "no game-controller subsystem here";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  frame();  // the window opens the pad as SDL announces it
  // SDL finds a joystick by instance id only while it is open, and the test opens none itself, so
  // a result here shows that the window did.
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(stick, nullptr) << "opened by the window";
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  // 32767 is the largest value of SDL's signed 16-bit axis and must come out as 1.
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // A virtual pad's new state turns into events when SDL next updates its joysticks, so two frames
  // give it time to reach the input layer. Unplugging below waits the same way.
  frame();
  frame();
  EXPECT_TRUE(input().button("Pad A"));
  EXPECT_NEAR(input().axisRaw("Pad X"), 1.f, 1e-4);
  SDL_JoystickDetachVirtual(index);
  frame();
  frame();
  EXPECT_FALSE(input().button("Pad A")) << "an unplugged pad holds nothing";
  EXPECT_EQ(input().axisRaw("Pad X"), 0.f);
}

TEST_F(WindowEventsTest, ResizingAndF11ChangeTheScreenTheGameLaysOutFor) {
  SDL_SetWindowSize(window->sdlWindow(), 960, 600);
  // The display may apply a new size later than asked. The loop waits up to 20 times 10 ms and
  // ends early once the size is there; the frame after it lets the canvas take the final size.
  for (int i = 0; i < 20 && window->framebufferSize() != Vec2(960, 600); ++i) {
    SDL_Delay(10);
    frame();
  }
  frame();
  EXPECT_EQ(eng().sharedValues<engine::ui::Canvas::Shared>().screenSize, Vec2(960, 600));
  key(SDL_KEYDOWN, SDL_SCANCODE_F11);
  frame();
  // SDL's desktop fullscreen flag contains this bit too, so the test holds for either kind of
  // fullscreen.
  EXPECT_NE(SDL_GetWindowFlags(window->sdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  // The key is released before it goes down again, so the second press is a new one and no repeat.
  // Both events fit in one frame, and that press leaves fullscreen.
  key(SDL_KEYUP, SDL_SCANCODE_F11);
  key(SDL_KEYDOWN, SDL_SCANCODE_F11);
  frame();
  EXPECT_EQ(SDL_GetWindowFlags(window->sdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

}  // namespace
