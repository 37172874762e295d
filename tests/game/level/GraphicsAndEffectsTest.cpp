// The graphics tier choice, and the small presentation components: shine, progress bar,
// sliding panel, rotators and the environment copy.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/QualitySettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/level/ChaptersMoveAnimation.h"
#include "game/level/RPB4.h"
#include "game/level/ShiningItem.h"
#include "game/level/SystemCompatability.h"
#include "game/level/envinst.h"
#include "game/level/rotateobj.h"
#include "game/level/tirerotate.h"
#include "game/level/tirerotate1.h"
#include "game/level/tirerotate3.h"
#include "game/level/tirerotate4.h"
#include "tests/game/level/LevelFixture.h"

using engine::Vec3;

namespace {

class Graphics : public krv::test::LevelFixture {};

// The quality level and the stored tier are separate scales: tiers 1, 2 and 3 go with levels 0, 1
// and 2, but tier 4 goes with level 5. Levels 3 and 4 are not reached from memory size in these
// cases.
TEST_F(Graphics, MemoryChoosesTheQualityLevelAndTheRecordedTier) {
  struct Case {
    int memoryMB, level, graphics;
  };
  // A boundary value (2500, 3600, 5600 MB) belongs to the tier below it.
  for (Case c : {Case{2000, 0, 1}, Case{2500, 0, 1}, Case{2501, 1, 2}, Case{3600, 1, 2}, Case{3601, 2, 3},
                 Case{5600, 2, 3}, Case{5601, 5, 4}, Case{6000, 5, 4}}) {
    fresh();
    eng().device().setSystemMemoryMB(c.memoryMB);
    // None of the cases expects 3, so a choice that set nothing would fail each of them.
    eng().device().setQualityLevel(3);
    engine::GameObject* go = make("Graphics");
    auto* choice = go->addComponent<game::SystemCompatability>();
    live(go);
    ASSERT_TRUE(eng().callOperation(*choice, "BestGraphics"));
    EXPECT_EQ(eng().device().qualityLevel(), c.level) << c.memoryMB;
    EXPECT_EQ(store().getInt("Graphics"), c.graphics) << c.memoryMB;
  }
}

// With 2000 MB a phone would drop to level 0 and store tier 1. On a desktop both steps are
// skipped, so level 4 stays and the key still reads 0.
TEST_F(Graphics, ADesktopKeepsItsLevelAndRecordsNothing) {
  eng().device().setDeviceType(engine::DeviceType::Desktop);
  eng().device().setSystemMemoryMB(2000);
  eng().device().setQualityLevel(4);
  engine::GameObject* go = make("Graphics");
  go->addComponent<game::SystemCompatability>()->BestGraphics();
  EXPECT_EQ(eng().device().qualityLevel(), 4);
  EXPECT_EQ(store().getInt("Graphics"), 0);
}

// Low levels may only pull the fog closer: level 0 moves the end from 450 to 150 and keeps the
// start at 80. A scene without fog gets some at level 1, from 150 to 250, ignoring its own
// distances. Levels 3 and 5 leave the scene's look as it is.
TEST_F(Graphics, LowLevelsPullTheFogInToTheirDrawDistance) {
  engine::RenderSettings::Values scene;
  scene.fog = true;
  scene.fogStart = 80;
  scene.fogEnd = 450;
  engine::RenderSettings::Values clear = scene;
  clear.fog = false;
  struct Case {
    int level;
    const engine::RenderSettings::Values& scene;
    bool fog;
    float start, end;
  };
  for (Case c : {Case{0, scene, true, 80, 150}, Case{2, scene, true, 80, 350}, Case{1, clear, true, 150, 250},
                 Case{3, scene, true, 80, 450}, Case{5, clear, false, 60, 400}}) {
    const auto& q = engine::QualitySettings::level(c.level);
    const engine::RenderSettings::Values v = engine::QualitySettings::look(c.scene, q);
    EXPECT_EQ(v.fog, c.fog) << q.name;
    if (!c.fog) continue;
    EXPECT_FLOAT_EQ(v.fogStart, c.start) << q.name;
    EXPECT_FLOAT_EQ(v.fogEnd, c.end) << q.name;
    // Whatever fog there is, nothing beyond the draw distance shows through it.
    if (q.closeFog) {
      // Fog has to be full at the draw distance, or objects would visibly pop in and out at its
      // edge.
      EXPECT_FLOAT_EQ(v.fogAmount(q.drawDistance), 1.f) << q.name;
    }
  }
  EXPECT_EQ(eng().device().qualityLevels().size(), static_cast<size_t>(engine::QualitySettings::kLevelCount));
  EXPECT_EQ(eng().device().qualityLevels()[5], "Ultra");
}

class Effects : public krv::test::LevelFixture {
 protected:
  static float yawOf(engine::GameObject* go) { return go->transform().localEulerAngles().y; }
};

// Covers the five rotators in one table, created by their registered names. Each is compared with
// a turn worked out from its axis and rate, so direction counts as well as speed.
TEST_F(Effects, RotatorsTurnAboutTheirOwnAxisAtTheirRate) {
  struct Case {
    const char* type;
    Vec3 axis;
    float rate;  // degrees per second
  };
  for (Case c : {Case{"rotateobj", {1, 0, 0}, 3600}, Case{"tirerotate", {0, 0, 1}, 90}, Case{"tirerotate1", {0, 0, 1}, 90},
                 Case{"tirerotate3", {0, 1, 0}, 90}, Case{"tirerotate4", {1, 0, 0}, 90}}) {
    fresh();
    engine::GameObject* holder = make("Holder");
    holder->transform().setEulerAngles({0, 90, 0});  // its own axis, not the world's
    engine::GameObject* wheel = make("Wheel", holder);
    auto* spinner = wheel->addComponent(*engine::TypeRegistry::instance().find(c.type));
    // Components derived from tirerotate take their rate from the table. For any other the cast
    // gives null, and its built-in rate has to match.
    if (auto* t = dynamic_cast<game::tirerotate*>(spinner)) t->Tirespeed = c.rate;
    live(holder);
    frames(1);
    const engine::Quat before = wheel->transform().localRotation();
    const double dt = 0.002;  // small enough that 3600 degrees per second stays under half a turn
    // Ten steps of 0.002 s: 72 degrees at 3600 per second, 1.8 degrees at 90.
    frames(10, dt);
    // Multiplying on the right applies the turn in the wheel's own frame; on the left it would
    // turn about the parent's axis.
    const engine::Quat expected = before * engine::math::angleAxis(c.rate * 10 * static_cast<float>(dt), c.axis);
    EXPECT_LT(engine::math::angle(wheel->transform().localRotation(), expected), 0.05f) << c.type;
  }
}

// Rotators and shine run on game time and stop with it; the panel runs on real time, so it can
// move while the game is paused.
TEST_F(Effects, AtTimeScaleZeroRotatorsAndShineStandWhileTheSlidingPanelMoves) {
  engine::GameObject* canvas = make("Canvas");
  auto* wheel = make("Wheel", canvas)->addComponent<game::tirerotate3>();
  wheel->Tirespeed = 120;
  auto* fan = make("Fan", canvas)->addComponent<game::rotateobj>();
  engine::GameObject* shiny = make("Shiny", canvas);
  auto* image = shiny->addComponent<engine::ui::Image>();
  image->material = material("shine");
  auto* shine = shiny->addComponent<game::ShiningItem>();
  shine->Min = -0.2f;
  shine->Max = 1.2f;
  shine->shiningTime = 1.f;
  // Made inactive, so its wait begins when it is shown below, with the time scale already at 0.
  engine::GameObject* panel = make("Panel", canvas, false);
  auto* rect = panel->addComponent<engine::ui::RectTransform>();
  rect->anchoredPosition = {3000, 0};
  panel->addComponent<game::ChaptersMoveAnimation>();
  live(canvas);
  frames(20);  // the shine is under way
  const float sweepAt = image->material->getFloat("_TimeController");
  ASSERT_GT(sweepAt, -0.2f);
  ASSERT_FLOAT_EQ(image->material->getFloat("_Width"), 0.2f);

  eng().setTimeScale(0);
  panel->setActive(true);
  const engine::Quat wheelAt = wheel->transform().localRotation(), fanAt = fan->transform().localRotation();
  seconds(0.9);
  EXPECT_EQ(rect->anchoredPosition, engine::Vec2(3000, 0));  // the move waits a second, in real time
  // 1.5 s after being shown: the one-second wait is over and the slide from 3000 to 0 is under
  // way. The next 0.6 s bring it to rest.
  seconds(0.6);
  EXPECT_LT(rect->anchoredPosition.x, 3000.f);
  EXPECT_GT(rect->anchoredPosition.x, -3000.f);
  seconds(0.6);
  EXPECT_EQ(rect->anchoredPosition, engine::Vec2(0, 0));
  EXPECT_EQ(wheel->transform().localRotation(), wheelAt);
  EXPECT_EQ(fan->transform().localRotation(), fanAt);
  EXPECT_FLOAT_EQ(image->material->getFloat("_TimeController"), sweepAt);

  // Hidden, it slides off to the right, also in real time.
  panel->setActive(false);
  // The slide out goes on although the panel is inactive, so it must not depend on the panel's own
  // updates.
  seconds(2.1);
  EXPECT_EQ(rect->anchoredPosition, engine::Vec2(3000, 0));
}

// One cycle is 0.1 s of rest, a sweep of shiningTime, then the width drops to 0 while the
// controller stays at Max.
TEST_F(Effects, TheShineSweepsFromMinToMaxThenGoesOutAndComesBack) {
  engine::GameObject* shiny = make("Shiny");
  auto* image = shiny->addComponent<engine::ui::Image>();
  image->material = material("shine");
  auto* shine = shiny->addComponent<game::ShiningItem>();
  shine->Min = 0.f;
  shine->Max = 1.f;
  shine->shiningTime = 0.5f;
  shine->width = 0.3f;
  live(shiny);
  engine::Material& m = *image->material;
  // 0.25 s into a sweep of 0.5 s from 0 to 1 puts the controller at 0.5.
  seconds(0.1 + 0.25 - kStep);  // half-way through the first sweep (its first frame counts)
  EXPECT_FLOAT_EQ(m.getFloat("_Width"), 0.3f);
  EXPECT_NEAR(m.getFloat("_TimeController"), 0.5f, 0.04f);
  // About 0.65 s in all, past the sweep's end at 0.6 and before the next one at 0.7.
  seconds(0.3);
  EXPECT_FLOAT_EQ(m.getFloat("_Width"), 0.f);
  EXPECT_FLOAT_EQ(m.getFloat("_TimeController"), 1.f);
  // About 0.8 s in all, some 0.1 s into the second sweep, so the controller is near 0.2.
  seconds(0.15);  // 0.1 s of rest, then the next sweep
  EXPECT_FLOAT_EQ(m.getFloat("_Width"), 0.3f);
  EXPECT_LT(m.getFloat("_TimeController"), 0.3f);
}

// Builds a loading panel around an RPB4. The "loading" line starts hidden, so seeing it active
// shows that the bar switched it on.
class ProgressBar : public krv::test::LevelFixture {
 protected:
  game::RPB4* bar = nullptr;
  engine::ui::Image* fill = nullptr;
  engine::ui::Text* percent = nullptr;
  engine::GameObject* loadingLine = nullptr;
  engine::GameObject* panel = nullptr;

  void build(float speed) {
    panel = make("Loading");
    bar = panel->addComponent<game::RPB4>();
    engine::GameObject* fillObject = make("Bar", panel);
    fill = fillObject->addComponent<engine::ui::Image>();
    engine::GameObject* percentObject = make("Percent", panel);
    percent = percentObject->addComponent<engine::ui::Text>();
    loadingLine = make("LoadingText", panel, false);
    bar->LoadingBar = fillObject;
    bar->TextIndicator = percentObject;
    bar->TextLoading = loadingLine;
    setField("speed", speed);
    live(panel);
  }
  void setField(const char* name, float value) {
    engine::FieldContext none;
    // Set through the reflected fields, so the names used in these tests must match the registered
    // ones.
    bar->type().findField(name)->set(bar, value, none);
  }
};

// From 99.5 one frame adds 0.8 and gives 100.3. That frame still reads 99%, not 100%; "Done" comes
// a frame later, and the amount then stops growing.
TEST_F(ProgressBar, PassingAHundredReadsNinetyNineThenDone) {
  build(0.8f * 60);  // 0.8 percent in a 60 Hz frame
  frames(1);
  setField("currentAmount", 99.5f);
  frames(1);
  EXPECT_NEAR(bar->progress(), 100.3f, 1e-3);
  EXPECT_EQ(percent->text, "99%");
  EXPECT_TRUE(loadingLine->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);  // 1.003, as the image clamps it
  frames(1);
  EXPECT_EQ(percent->text, "Done");
  EXPECT_FALSE(loadingLine->activeSelf());
  EXPECT_NEAR(bar->progress(), 100.3f, 1e-3);
}

// 33.3 percent a second gives half after 1.5 s and all after 3 s; the extra step is the frame that
// turns the text to "Done".
TEST_F(ProgressBar, FillsOverThePanelsWaitAndAgainWhenShownAgain) {
  build(100.f / 3);  // a three-second wait
  seconds(1.5);
  EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.02f);
  EXPECT_EQ(percent->text, "49%");
  seconds(1.5 + kStep);
  EXPECT_EQ(percent->text, "Done");
  // Showing the panel again must start from nothing, or a second loading wait would open with
  // "Done".
  panel->setActive(false);
  panel->setActive(true);
  frames(1);
  EXPECT_EQ(percent->text, "0%");
  EXPECT_LT(fill->fillAmount(), 0.02f);
  EXPECT_TRUE(loadingLine->activeSelf());
}

// The copy drops the original's position and 45-degree turn but keeps its children's local places:
// the block at local (5, 0, 0) ends up at world (5, 0, 0). The original must not move.
TEST_F(Effects, TheEnvironmentCopyStandsAtTheOriginUnturned) {
  engine::GameObject* original = make("City");
  original->transform().setPosition({600, 0, 40});
  original->transform().setEulerAngles({0, 45, 0});
  make("Block", original)->transform().setLocalPosition({5, 0, 0});
  engine::GameObject* placer = make("Placer");
  placer->addComponent<game::envinst>()->envtemplate = original;
  live(original);
  live(placer);
  frames(1);
  std::vector<engine::GameObject*> cities;
  for (engine::GameObject* r : eng().roots())
    if (r->name() == "City") cities.push_back(r);
  ASSERT_EQ(cities.size(), 2u);
  // Both roots are named "City" and their order is not relied on; the copy is whichever is not the
  // original.
  engine::GameObject* copy = cities[0] == original ? cities[1] : cities[0];
  EXPECT_EQ(copy->transform().position(), Vec3(0));
  EXPECT_EQ(copy->transform().rotation(), engine::math::identity());
  EXPECT_TRUE(engine::math::approximately(copy->transform().find("Block")->position(), Vec3(5, 0, 0)));
  EXPECT_EQ(original->transform().position(), Vec3(600, 0, 40));
}

}  // namespace
