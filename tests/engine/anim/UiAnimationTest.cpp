/*
 * Steps a real engine at 60 frames a second and checks what a ui animation writes to the rectangle
 * on the same object. The fixture writes a one-second clip into a temporary content folder, then
 * builds the engine on it with a panel whose animation loops that clip. Tests change the loop
 * flag, mode, clip or enabled state, advance time with seconds() and compare with the
 * straight-line curves, where half a second gives x = 50 and scale 1.5. The last test needs no
 * engine and checks how clip names become paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/ui/Animation.h"
#include "engine/ui/RectTransform.h"

using engine::Vec2;
using engine::Vec3;

// The switchable ui::Animation plays its clip through the animation system while it is playing.
class UiAnimationTest : public ::testing::Test {
 protected:
  UiAnimationTest() {
    // The test's name is part of the folder, so tests running at once in separate processes do not
    // overwrite or delete each other's clip.
    dir = std::filesystem::temp_directory_path() /
          ("krv_uianim_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir / "anim" / "clips");
    // One second: the panel slides 100 units right and grows to twice its size.
    std::ofstream(dir / "anim/clips/slide.json") << R"({"curves": [
        {"type": "RectTransform", "field": "anchoredPosition", "axis": "x", "keys": [[0, 0], [1, 100]]},
        {"type": "Transform", "field": "localScale", "axis": "x", "keys": [[0, 1], [1, 2]]},
        {"type": "Transform", "field": "localScale", "axis": "y", "keys": [[0, 1], [1, 2]]}]})";
    // The stream above was a temporary, so the clip is already flushed and closed when the engine
    // comes to read it.
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = dir;
    eng = std::make_unique<engine::Engine>(std::move(cfg));
    auto* go = eng->createObject("Panel");
    rect = go->addComponent<engine::ui::RectTransform>();
    anim = go->addComponent<engine::ui::Animation>();
    anim->clip = "slide";
  }
  ~UiAnimationTest() override {
    // The engine goes before its content folder does. rect and anim point into it and must not be
    // used after this.
    eng.reset();
    std::filesystem::remove_all(dir);
  }
  void seconds(double s) {
    // Rounds to whole frames, so 0.75 is 45 steps and a product just below a whole number does not
    // lose one.
    for (int i = 0, n = static_cast<int>(std::lround(s * 60)); i < n; ++i) eng->step(1.0 / 60);
  }
  Vec3 scale() const { return rect->transform().localScale(); }

  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> eng;
  engine::ui::RectTransform* rect = nullptr;
  engine::ui::Animation* anim = nullptr;
};

TEST_F(UiAnimationTest, LoopingClipDrivesTheRectangleWhileEnabled) {
  seconds(0.5);
  EXPECT_NEAR(rect->anchoredPosition.x, 50.f, 0.01f);
  EXPECT_NEAR(scale().x, 1.5f, 1e-3);
  EXPECT_NEAR(scale().y, 1.5f, 1e-3);
  EXPECT_EQ(scale().z, 1.f);
  // 0.5 + 0.75 = 1.25 seconds, which is 0.25 into the second loop, hence x = 25.
  seconds(0.75);
  EXPECT_NEAR(rect->anchoredPosition.x, 25.f, 0.01f) << "wrapped into the second loop";

  anim->setEnabled(false);
  seconds(0.5);
  EXPECT_NEAR(rect->anchoredPosition.x, 25.f, 0.01f) << "switched off: left where it was";
  anim->setEnabled(true);
  // Resuming from the old position would reach 50 here; 25 again shows that enabling restarts the
  // clip.
  seconds(0.25);
  EXPECT_NEAR(rect->anchoredPosition.x, 25.f, 0.01f) << "switched on again: from the start";
}

TEST_F(UiAnimationTest, OneShotHoldsItsLastPoseAndStopsPlaying) {
  anim->loop = false;
  seconds(2);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_NEAR(rect->anchoredPosition.x, 100.f, 1e-3);
  // Differs from the held end value, so one more write of the last pose would put 100 back.
  rect->anchoredPosition.x = 7;
  seconds(0.5);
  EXPECT_EQ(rect->anchoredPosition.x, 7.f) << "a stopped animation no longer writes";
  anim->play();
  seconds(0.5);
  EXPECT_NEAR(rect->anchoredPosition.x, 50.f, 0.01f);
}

TEST_F(UiAnimationTest, StoppedOrBuiltInModesLeaveTheFieldsAlone) {
  struct Case {
    const char* what;
    void (*setUp)(engine::ui::Animation&);
  } cases[] = {
      {"stopped", [](engine::ui::Animation& a) { a.stop(); }},
      {"pulse mode", [](engine::ui::Animation& a) { a.mode = engine::ui::AnimationMode::Pulse; }},
      {"no clip", [](engine::ui::Animation& a) { a.clip.clear(); }},
  };
  for (const Case& c : cases) {
    rect->anchoredPosition = {3, 3};
    // Switching off and on restarts playback, undoing the stop() of an earlier case. With mode and
    // clip reset as well, each case differs from a playing slide clip in one thing.
    anim->setEnabled(false);
    anim->setEnabled(true);
    anim->mode = engine::ui::AnimationMode::Clip;
    anim->clip = "slide";
    c.setUp(*anim);
    seconds(0.5);
    EXPECT_EQ(rect->anchoredPosition, Vec2(3, 3)) << c.what;
  }
}

TEST_F(UiAnimationTest, MissingClipIsLoggedOnce) {
  anim->clip = "anim/clips/none.json";
  seconds(0.5);
  int lines = 0;
  // rfind from position 0 matches at the start of the line only. Half a second is 30 frames, so an
  // error repeated each frame would show up as many lines.
  for (auto& l : eng->log().lines()) lines += l.rfind("error: animation clip anim/clips/none.json: cannot read", 0) == 0;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(rect->anchoredPosition, Vec2(0, 0));
}

TEST(UiAnimationClipPath, BareNamesLiveInTheClipsFolder) {
  EXPECT_EQ(engine::AnimationSystem::clipPath("pulse"), "anim/clips/pulse.json");
  EXPECT_EQ(engine::AnimationSystem::clipPath("ui/menu/open.json"), "ui/menu/open.json");
  // It is the .json ending, not a slash, that makes a name be taken as a path as it stands.
  EXPECT_EQ(engine::AnimationSystem::clipPath("open.json"), "open.json");
}
