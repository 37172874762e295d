// The player's layout of the gameplay HUD's on-screen controls, on the real HUD: it comes back
// from the store, it keeps every control on the screen at each screen shape the layout test
// uses, and the left-handed preset mirrors every control.
#include <gtest/gtest.h>

#include "engine/scene/Scenes.h"
#include "engine/ui/Canvas.h"
#include "game/settings/HudLayout.h"
#include "tests/game/flow/FlowFixture.h"

namespace {

using game::HudLayout;

// The layout test's screens.
constexpr engine::Vec2 kScreens[] = {{1280, 720}, {1560, 720}, {1024, 768}, {1280, 800}};

// The upright box around a control, lo being its smallest x and y and hi its largest.
struct Placed {
  engine::Vec2 lo, hi;  // canvas units, from the canvas's lower-left corner
};

// The fixture can start the game several times within one test. Each load replaces the engine and
// points layout at the new scene's component, so pointers and control references taken before a
// load must not be used after it.
class HudLayoutTest : public krv::test::FlowFixture {
 protected:
  void load(std::unique_ptr<engine::Store> store = nullptr) {
    // The old engine goes before the new one is built. In load(copyOfStore()) the argument is
    // evaluated first, so the copy is taken while the old store still exists.
    engine_.reset();
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.store = std::move(store);
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    choose(1, 1);  // a level started on foot, where the controls show
    eng().setSceneLoader([](engine::Engine& e, const engine::SceneRequest& r) { e.service<engine::scene::Scenes>().load(r); });
    eng().loadScene(krv::flow::kGamePlayScene);
    // loadScene only files the request; this call has it carried out through the loader set above,
    // and the frame after it lets the scene run before the controls are looked up.
    eng().loadPendingScene();
    frames(1);
    recordLoads();
    layout = eng().findPath("/HUD/Controls")->getComponent<HudLayout>();
    ASSERT_NE(layout, nullptr);
  }
  // A frame runs after the size changes, so what is measured next belongs to the new shape.
  void screen(engine::Vec2 pixels) {
    engine::ui::Canvas::shared(eng()).screenSize = pixels;
    frames(1);
  }
  engine::Vec2 canvasSize() {
    return glm::abs(eng().findPath("/HUD")->getComponent<engine::ui::RectTransform>()->rect().size());
  }
  // The box starts inside out, at 1e9 and -1e9, so the first corner replaces both ends. Taking the
  // minimum and maximum makes the result independent of the order in which the corners come.
  Placed placed(const HudLayout::Control& c) {
    Placed p{engine::Vec2(1e9f), engine::Vec2(-1e9f)};
    for (const engine::Vec3& corner : c.rect->canvasCorners()) {
      p.lo = glm::min(p.lo, engine::Vec2(corner));
      p.hi = glm::max(p.hi, engine::Vec2(corner));
    }
    return p;
  }
  std::vector<Placed> all() {
    std::vector<Placed> out;
    for (const auto& c : layout->controls()) out.push_back(placed(c));
    return out;
  }
  // The next engine takes ownership of its store, so it is given a copy of this one's entries. An
  // entry is either an int32_t or a text, and each is written back with its own type.
  std::unique_ptr<engine::Store> copyOfStore() {
    auto copy = engine::makeMemoryStore();
    for (const auto& e : eng().store().entries()) {
      if (auto* i = std::get_if<int32_t>(&e.value))
        copy->setInt(e.key, *i);
      else
        copy->setText(e.key, std::get<std::string>(e.value));
    }
    return copy;
  }
  HudLayout* layout = nullptr;
};

const char* const kEveryControl[] = {"MoveStick",   "LookArea",     "FireButton", "AimButton",    "JumpButton",
                                     "CrouchButton", "ReloadButton", "UseButton",  "WeaponButton", "ViewButton"};

TEST_F(HudLayoutTest, EveryOnScreenControlIsInTheLayout) {
  load();
  for (const char* name : kEveryControl) EXPECT_NE(layout->find(name), nullptr) << name;
}

TEST_F(HudLayoutTest, TheLayoutComesBackFromTheStore) {
  load();
  layout->moveTo("FireButton", {0.3f, 0.6f});
  layout->setSize("JumpButton", 150);
  layout->setSize("LookArea", 80);
  layout->setOpacity(60);
  layout->setLeftHanded(true);
  frames(1);
  // Measured after a frame with the left-handed preset on, so the comparison after the reload
  // covers place, size and mirroring together.
  const std::vector<Placed> before = all();
  const float stickAlpha = eng().findPath("/HUD/Controls/MoveStick")->getComponent<engine::ui::Image>()->color.w;

  load(copyOfStore());
  EXPECT_TRUE(layout->leftHanded());
  EXPECT_EQ(layout->opacity(), 60);
  const std::vector<Placed> after = all();
  // The loop below pairs controls by index, which needs both lists to be equally long.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(after[i].lo.x, before[i].lo.x, 1.f) << layout->controls()[i].name;
    EXPECT_NEAR(after[i].lo.y, before[i].lo.y, 1.f) << layout->controls()[i].name;
    EXPECT_NEAR(after[i].hi.x, before[i].hi.x, 1.f) << layout->controls()[i].name;
    EXPECT_NEAR(after[i].hi.y, before[i].hi.y, 1.f) << layout->controls()[i].name;
  }
  EXPECT_FLOAT_EQ(eng().findPath("/HUD/Controls/MoveStick")->getComponent<engine::ui::Image>()->color.w, stickAlpha);

  // The fire button's centre is where it was put right-handed, mirrored for the left hand.
  const Placed fire = placed(*layout->find("FireButton"));
  const engine::Vec2 size = canvasSize();
  // The place was given as 0.3 of the width; mirrored it is 1 - 0.3 = 0.7, so 896 on a canvas 1280
  // units wide. The height keeps its 0.6.
  EXPECT_NEAR((fire.lo.x + fire.hi.x) * 0.5f, 0.7f * size.x, 1.f);
  EXPECT_NEAR((fire.lo.y + fire.hi.y) * 0.5f, 0.6f * size.y, 1.f);

  // The reset must reach the store as well: the next engine knows only what copyOfStore finds
  // there.
  layout->resetLayout();
  load(copyOfStore());
  EXPECT_FALSE(layout->leftHanded());
  EXPECT_EQ(layout->find("JumpButton")->size, 100);
  EXPECT_FALSE(layout->find("FireButton")->moved);
}

TEST_F(HudLayoutTest, EveryControlStaysOnTheScreenAtEveryShape) {
  load();
  // The worst a player can do: everything as big as it goes, pushed into the corners.
  const engine::Vec2 corners[] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
  size_t k = 0;
  for (const auto& c : layout->controls()) {
    layout->setSize(c.name, HudLayout::kMaxSize);
    // The corners are dealt in turn, the fifth control getting the first corner again, so controls
    // are pushed against all four sides.
    layout->moveTo(c.name, corners[k++ % 4]);
  }
  // Sizes and places are set once and then kept through two hands and four screens. The layout
  // therefore has to fit them anew for each of the eight combinations.
  for (bool left : {false, true}) {
    layout->setLeftHanded(left);
    for (engine::Vec2 s : kScreens) {
      screen(s);
      const engine::Vec2 size = canvasSize();
      for (const auto& c : layout->controls()) {
        const Placed p = placed(c);
        const std::string what = c.name + " at " + std::to_string(int(s.x)) + "x" + std::to_string(int(s.y));
        EXPECT_GE(p.lo.x, -0.5f) << what;
        EXPECT_GE(p.lo.y, -0.5f) << what;
        EXPECT_LE(p.hi.x, size.x + 0.5f) << what;
        EXPECT_LE(p.hi.y, size.y + 0.5f) << what;
      }
    }
  }
}

TEST_F(HudLayoutTest, TheLeftHandedPresetMirrorsEveryControl) {
  load();
  layout->moveTo("AimButton", {0.8f, 0.5f});  // a moved control mirrors too
  for (engine::Vec2 s : kScreens) {
    // The previous screen's round ended left-handed, so the right-handed side has to be restored
    // before it is measured.
    layout->setLeftHanded(false);
    screen(s);
    const std::vector<Placed> right = all();
    layout->setLeftHanded(true);
    frames(1);
    const std::vector<Placed> left = all();
    const float width = canvasSize().x;
    for (size_t i = 0; i < left.size(); ++i) {
      const std::string what = layout->controls()[i].name + " at " + std::to_string(int(s.x)) + "x" + std::to_string(int(s.y));
      // Mirroring swaps the edges: a control spanning 900 to 1100 on a width of 1280 comes to span
      // 180 to 380, so the new left edge is the width less the old right edge.
      EXPECT_NEAR(left[i].lo.x, width - right[i].hi.x, 0.5f) << what;
      EXPECT_NEAR(left[i].hi.x, width - right[i].lo.x, 0.5f) << what;
      EXPECT_NEAR(left[i].lo.y, right[i].lo.y, 0.5f) << what;
      EXPECT_NEAR(left[i].hi.y, right[i].hi.y, 0.5f) << what;
    }
  }
}

// Each odd value falls back on its own: the place to the scene's, the size and the opacity to 100,
// and the left-handed switch to off, since 7 is no yes or no.
TEST_F(HudLayoutTest, OddStoredPlacesAreTheScenesOwn) {
  load();
  const Placed fire = placed(*layout->find("FireButton"));
  auto store = engine::makeMemoryStore();
  store->setInt("HudFireButtonX", 5000);
  store->setInt("HudFireButtonY", 500);
  store->setText("HudFireButtonSize", "big");
  store->setInt("HudOpacity", 0);
  store->setInt("HudLeftHanded", 7);
  load(std::move(store));
  const Placed again = placed(*layout->find("FireButton"));
  // The stored X and Y together give no moved place, so the control stays where the scene put it,
  // which the two edge checks below confirm.
  EXPECT_FALSE(layout->find("FireButton")->moved);
  EXPECT_EQ(layout->find("FireButton")->size, 100);
  EXPECT_EQ(layout->opacity(), 100);
  EXPECT_FALSE(layout->leftHanded());
  EXPECT_NEAR(again.lo.x, fire.lo.x, 0.5f);
  EXPECT_NEAR(again.hi.y, fire.hi.y, 0.5f);
}

}  // namespace
