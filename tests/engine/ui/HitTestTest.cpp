/*
 * Tests which element a tap lands on. The fixture builds three canvases with overlapping elements
 * laid out for a 1280×720 reference, and the cases ask hitTest() about points on them, usually
 * through hitName(). A point is passed as a fraction of the screen together with the screen size,
 * so one layout can be asked about several screen shapes. The later cases change the hierarchy,
 * count allocations, pass unusable input and add a canvas that stands in the world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

using engine::GameObject;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Canvas;
using engine::ui::Image;
using engine::ui::RectTransform;

class UiHitTest : public krv::test::EngineFixture {
 protected:
  // Reference 1280×720. Front (sort order 5) comes first in the scene, Back (0) second.
  UiHitTest() {
    GameObject* front = canvas("Front", 5);
    // Anchored and pivoted at the upper right, this covers x 1180..1280 and y 620..720, partly
    // over the panel of the other canvas.
    element("Corner", front, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});

    // In this canvas the order of creation matters, as later siblings lie on top: Quit is made
    // after Play and wins where the two overlap, at x 690..740.
    GameObject* back = canvas("Back", 0);
    GameObject* panel = element("Panel", back, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40});  // 20 units in
    GameObject* play = element("Play", panel, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});  // x 540..740
    play->addComponent<Button>();
    GameObject* label = eng().createObject("Label", &play->transform());
    label->addComponent<RectTransform>()->stretch();
    label->addComponent<engine::ui::Text>();  // text takes no taps
    element("Icon", play, {0, .5f}, {0, .5f}, {0, .5f}, {10, 0}, {40, 40});  // x 550..590
    GameObject* quit = element("Quit", panel, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {150, 0}, {200, 100});  // x 690..890
    quit->addComponent<Button>();
    // Shade covers the whole canvas and lies above the panel, but is no raycast target. If it took
    // taps, hardly any other case here would find its element.
    element("Shade", back, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0})->getComponent<Image>()->raycastTarget = false;
    // Once shown, the popup covers x 490..790 and y 210..510, which includes the point {600, 360}
    // used to hit Play.
    popup = element("Popup", back, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {300, 300});
    popup->setActive(false);

    // This canvas has the highest sort order and a cover over the full screen, so each hit on
    // another element also shows that a disabled canvas is passed over.
    GameObject* hidden = canvas("Hidden", 10);
    element("Cover", hidden, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    hidden->getComponent<Canvas>()->setEnabled(false);
  }

  GameObject* canvas(const char* name, int order) {
    GameObject* go = eng().createObject(name);
    go->addComponent<Canvas>()->sortingOrder = order;
    return go;
  }
  // Where both anchors are the same point, size is the element's full size. Where they span the
  // parent, it is added to the span, so -40 leaves 20 units free on each side. The Image is what
  // makes the element a target for taps.
  GameObject* element(const char* name, GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    GameObject* go = eng().createObject(name, &parent->transform());
    auto* rt = go->addComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    go->addComponent<Image>();
    return go;
  }
  // Dividing by 1280×720 turns reference units into fractions: {600, 360} becomes about (0.47,
  // 0.5). The button name is emptied when the hit has no button, so nothing remains from an
  // earlier call.
  std::string hitName(Vec2 unitsOnReference, Vec2 screen, std::string* button = nullptr) {
    // Points are given in reference units; on a 16:9 screen they scale with the screen.
    const auto hit = engine::ui::hitTest(eng(), unitsOnReference / Vec2(1280, 720), screen);
    if (button) *button = hit.button ? hit.button->gameObject().name() : "";
    return hit ? hit.object->name() : "";
  }

  GameObject* popup;
};

TEST_F(UiHitTest, PicksTheTopmostTargetUnderThePoint) {
  const struct {
    const char* what;
    Vec2 at;  // reference units from the lower-left corner
    const char* object;
    const char* button;
  } cases[] = {
      {"a button", {600, 360}, "Play", "Play"},
      {"an image inside a button clicks the button", {570, 360}, "Icon", "Play"},
      {"where two buttons overlap, the later sibling", {720, 360}, "Quit", "Quit"},
      {"the panel under nothing else", {100, 100}, "Panel", ""},
      {"the higher sort order though it comes first", {1250, 690}, "Corner", ""},
      {"outside every target", {10, 360}, "", ""},
  };
  // Both screens are 16:9, so the same fractions must give the same elements at twice the size.
  for (Vec2 screen : {Vec2(1280, 720), Vec2(2560, 1440)}) {
    for (const auto& c : cases) {
      std::string button;
      EXPECT_EQ(hitName(c.at, screen, &button), c.object) << c.what << " on " << screen.x << "x" << screen.y;
      EXPECT_EQ(button, c.button) << c.what << " on " << screen.x << "x" << screen.y;
    }
  }
}

TEST_F(UiHitTest, AnActivatedPopupCoversWhatIsBelowIt) {
  ASSERT_EQ(hitName({600, 360}, {1280, 720}), "Play");
  popup->setActive(true);
  EXPECT_EQ(hitName({600, 360}, {1280, 720}), "Popup");
  // Only the image is disabled; the popup object stays active, so this differs from hiding the
  // popup again.
  popup->getComponent<Image>()->setEnabled(false);
  EXPECT_EQ(hitName({600, 360}, {1280, 720}), "Play") << "a disabled image takes no taps";
}

TEST_F(UiHitTest, FollowsTheScreenShapeForAnchoredElements) {
  // On a 20:9 screen the canvas is 1600 units wide: the corner element moves right with the edge.
  const Vec2 screen(2400, 1080);
  // Takes pixels of the wide screen, where 1.5 pixels make one unit. {2390, 1070} is about (1593,
  // 713) in units, inside the corner element at x 1500..1600. {1890, 1040} is about (1260, 693),
  // which only the panel covers on this screen.
  const auto atPixel = [&](Vec2 px) {
    auto hit = engine::ui::hitTest(eng(), px / screen, screen);
    return hit ? hit.object->name() : std::string();
  };
  EXPECT_EQ(atPixel({2390, 1070}), "Corner");
  EXPECT_EQ(atPixel({1890, 1040}), "Panel") << "where the corner would be on a 16:9 screen";
  EXPECT_EQ(atPixel({1200, 540}), "Play") << "the centre stays the centre";
  // hitTest() is given a screen as an argument, and this and the next check make sure that it
  // works with it without writing it into the state the run shares.
  EXPECT_EQ(eng().sharedValues<Canvas::Shared>().screenSize, Vec2(1280, 720))
      << "the screen a test is asked about is not the run's screen";
  EXPECT_EQ(eng().findPath("/Front/Corner")->getComponent<RectTransform>()->worldCorners()[2], engine::Vec3(1280, 720, 0))
      << "the layout of the run stays on its own screen";
}

// The steps build on each other and cannot be reordered. For example, Play loses its raycast
// target and then its button, which is why the last point falls through to the panel once the
// toast has gone.
TEST_F(UiHitTest, FollowsChangesToTheHierarchyAndTheTargets) {
  const struct {
    const char* what;
    std::function<void()> change;
    Vec2 at;
    const char* object;
  } steps[] = {
      {"where the buttons overlap, the later sibling", [] {}, {720, 360}, "Quit"},
      {"Quit moved before Play", [&] { eng().findPath("/Back/Panel/Quit")->transform().setSiblingIndex(0); }, {720, 360}, "Play"},
      {"Play no longer a raycast target: its button still takes the tap",
       [&] { eng().findPath("/Back/Panel/Play")->getComponent<Image>()->raycastTarget = false; }, {720, 360}, "Play"},
      {"Play's button off as well", [&] { eng().findPath("/Back/Panel/Play")->getComponent<Button>()->setEnabled(false); },
       {720, 360}, "Quit"},
      {"an element made later lies over the rest",
       [&] { element("Toast", eng().findPath("/Back"), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {600, 100}); }, {720, 360},
       "Toast"},
      {"Quit moved onto the front canvas", [&] { eng().findPath("/Back/Panel/Quit")->transform().setParent(&eng().findPath("/Front")->transform(), false); },
       {790, 360}, "Quit"},
      {"the toast destroyed", [&] { eng().destroy(eng().findPath("/Back/Toast")); }, {600, 360}, "Panel"},
  };
  for (const auto& s : steps) {
    s.change();
    // A frame passes between each change and its query, so that a change the engine puts off, such
    // as a destroy, has been carried out.
    frames(1);
    EXPECT_EQ(hitName(s.at, {1280, 720}), s.object) << s.what;
  }
}

TEST_F(UiHitTest, OfTwoCanvasesWithOneSortOrderTheLaterInTheSceneIsOnTop) {
  // Its sort order equals that of Back, so only the later place in the scene puts it on top. With
  // -1 it drops below Back, and Play is found again.
  GameObject* later = canvas("Later", 0);
  element("Sheet", later, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
  EXPECT_EQ(hitName({600, 360}, {1280, 720}), "Sheet");
  later->getComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(hitName({600, 360}, {1280, 720}), "Play");
}

TEST_F(UiHitTest, DraggingOverTheUiAllocatesNothing) {
  const Vec2 screen(1560, 720);
  // The first query may build buffers or a layout for this new screen size. Making it before the
  // counter exists keeps that one-time cost out of the count.
  engine::ui::hitTest(eng(), {0.5f, 0.5f}, screen);  // warm
  krv::test::AllocationCounter counter;
  int onPlay = 0;
  for (int i = 0; i < 200; ++i) {
    // The point moves from 0.3 to about 0.7 of the width, going over the panel, then Play, then
    // Quit, so the count covers changes of target as well as repeated hits.
    const auto hit = engine::ui::hitTest(eng(), {0.3f + 0.002f * static_cast<float>(i), 0.5f}, screen);
    onPlay += hit.button && hit.button->gameObject().name() == "Play";
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_GT(onPlay, 0) << "the drag did cross the button";
}

TEST_F(UiHitTest, UnusableInputHitsNothing) {
  // Each row spoils one thing: a screen of zero size, which cannot be divided by, a NaN
  // coordinate, which makes every ordered comparison false, and a point beyond the 0 to 1 range.
  const struct {
    const char* what;
    Vec2 point, screen;
  } cases[] = {{"no screen", {.5f, .5f}, {0, 0}}, {"NaN point", {NAN, .5f}, {1280, 720}}, {"off screen", {1.5f, .5f}, {1280, 720}}};
  for (const auto& c : cases) EXPECT_FALSE(engine::ui::hitTest(eng(), c.point, c.screen)) << c.what;
}

TEST_F(UiHitTest, AWorldSpaceCanvasIsHitThroughTheCameraBelowTheScreenCanvases) {
  GameObject* cam = eng().createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<engine::Camera>();  // at the origin, looking along +z

  GameObject* world = eng().createObject("Billboard");
  auto* c = world->addComponent<Canvas>();
  c->renderMode = engine::ui::RenderMode::WorldSpace;
  c->sortingOrder = 100;  // sort order does not lift it over the screen
  world->addComponent<RectTransform>()->sizeDelta = {200, 100};
  world->transform().setPosition({0, 0, 10});
  world->transform().setLocalScale({0.01f, 0.01f, 0.01f});  // 2 m × 1 m, 10 m ahead
  element("Sign", world, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});

  // Clear the screen canvases around the centre and at the far left.
  for (const char* path : {"/Back/Panel", "/Front"}) eng().findPath(path)->setActive(false);
  const Vec2 screen(1280, 720);
  auto at = [&](Vec2 viewport) {
    auto hit = engine::ui::hitTest(eng(), viewport, screen);
    return hit ? hit.object->name() : std::string();
  };
  EXPECT_EQ(at({0.5f, 0.5f}), "Sign");
  EXPECT_EQ(at({0.9f, 0.5f}), "") << "beside the sign";
  // The panel's canvas has sort order 0 and the billboard 100, yet Play is hit: the kind of canvas
  // is decided before the sort order.
  eng().findPath("/Back/Panel")->setActive(true);
  EXPECT_EQ(at({0.5f, 0.5f}), "Play") << "the screen canvas lies over the world";
  eng().findPath("/Back/Panel")->setActive(false);
  // The sign is still on the line through the centre of the view, only on the other side of the
  // camera, so the hit test has to look at the direction and not just at the line.
  world->transform().setPosition({0, 0, -10});
  EXPECT_EQ(at({0.5f, 0.5f}), "") << "behind the camera";
}
