/*
 * Checks the easing curves as plain functions first, then the tween service on live rectangles.
 * Each service case makes a RectTransform, starts a move towards a target, steps the engine's
 * clock with seconds() or frames(), and reads anchoredPosition back. The time scale is changed
 * along the way to tell game-time tweens from real-time ones. Completion is observed through
 * counters captured by reference, so those locals must outlive the tween that calls them.
 */
#include <gtest/gtest.h>

#include "engine/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

using engine::Ease;
using engine::Vec2;

TEST(Ease, CurvesHaveTheirShape) {
  struct Case {
    Ease ease;
    float t, value;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},  {Ease::InOutBounce, 0.5f, 0.5f},   {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutElastic, 0.1f, 1.25f},    {Ease::InBack, 0.5f, -0.0876975f}, {Ease::Spring, 0.5f, 1.05102f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(engine::ease(c.ease, c.t), c.value, 1e-4) << engine::easeName(c.ease) << " at " << c.t;
  // This loop runs over the numeric values from 0 up to Spring, so an ease added after Spring
  // would not be covered until the bound is moved.
  for (int e = 0; e <= static_cast<int>(Ease::Spring); ++e) {
    Ease ease = static_cast<Ease>(e);
    // The ends are compared exactly, unlike the samples above: a curve that merely came close to 1
    // would leave a finished tween beside its target.
    EXPECT_EQ(engine::ease(ease, 0.f), 0.f) << engine::easeName(ease);
    EXPECT_EQ(engine::ease(ease, 1.f), 1.f) << engine::easeName(ease);
    EXPECT_EQ(engine::ease(ease, 2.f), 1.f) << engine::easeName(ease) << " clamps";
    Ease back;
    ASSERT_TRUE(engine::easeFromName(engine::easeName(ease), back));
    EXPECT_EQ(back, ease);
  }
}

TEST(Ease, SpringOvershootsAndSettles) {
  float peak = 0, late = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, engine::ease(Ease::Spring, i / 100.f));
  // Sampled just before the end, because at 1 the curve gives exactly 1 and would hide a spring
  // that is still swinging.
  late = engine::ease(Ease::Spring, 0.97f);
  EXPECT_GT(peak, 1.05f);
  EXPECT_NEAR(late, 1.f, 0.05f);
}

class TweenTest : public krv::test::EngineFixture {
 protected:
  // The rectangle belongs to the engine's object, so the reference holds until that object is
  // destroyed.
  engine::ui::RectTransform& panel(Vec2 at = {0, 0}) {
    auto* rt = eng().createObject("Panel")->addComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    return *rt;
  }
  engine::Tweens& tweens() { return eng().service<engine::Tweens>(); }
};

TEST_F(TweenTest, RealTimeSpringReachesItsTargetWhileTheGameIsPaused) {
  auto& p = panel({0, -300});
  int completed = 0;
  eng().setTimeScale(0);
  // The delay ends at 0.25 s and the move at 0.75 s. At 0.5 s the spring is half way, where the
  // curve gives about 1.051, so y is about -300 + 340 × 1.051 = 57, beyond the target of 40.
  tweens().move(p, {0, 40}, 0.5).delay(0.25).ease(Ease::Spring).realTime().onComplete([&] { ++completed; });
  seconds(0.25);
  EXPECT_EQ(p.anchoredPosition, Vec2(0, -300)) << "still in its delay";
  seconds(0.25);
  EXPECT_GT(p.anchoredPosition.y, 40.f) << "the spring is past its target half way";
  seconds(0.25);
  EXPECT_EQ(p.anchoredPosition, Vec2(0, 40));
  EXPECT_EQ(completed, 1);
  seconds(1);
  EXPECT_EQ(completed, 1) << "completes once";
  EXPECT_FALSE(tweens().isTweening(p));
}

TEST_F(TweenTest, GameTimeTweenHoldsWhileTheGameIsPaused) {
  auto& p = panel({10, 10});
  auto t = tweens().move(p, {110, 10}, 1.0);
  seconds(0.5);
  EXPECT_NEAR(p.anchoredPosition.x, 60.f, 1e-3);
  eng().setTimeScale(0);
  seconds(3);
  EXPECT_NEAR(p.anchoredPosition.x, 60.f, 1e-3);
  EXPECT_TRUE(t.active());
  // At double speed 0.25 real seconds are 0.5 game seconds, just the half that was left when the
  // pause began.
  eng().setTimeScale(2);
  seconds(0.25);
  EXPECT_EQ(p.anchoredPosition, Vec2(110, 10));
  EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, StartsFromWhereTheRectangleIsWhenTheDelayEnds) {
  auto& p = panel({0, 0});
  tweens().move(p, {100, 0}, 1.0).delay(0.5);
  seconds(0.25);
  p.anchoredPosition = {50, 0};  // moved by something else during the delay
  // The first 0.25 s use up the delay, the other 0.5 s are half the move. From 50 to 100 that
  // gives 75; a start taken when move() was called would give 50.
  seconds(0.25 + 0.5);
  EXPECT_NEAR(p.anchoredPosition.x, 75.f, 1e-3);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  auto& p = panel();
  int completed = 0;
  auto t = tweens().move(p, {100, 0}, 0.5).onComplete([&] { ++completed; });
  frames(5);
  // From here p may refer to a dead component, so the checks read the handle, the counter and the
  // log instead.
  eng().destroy(&p.gameObject());
  seconds(1);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(t.active());
  EXPECT_TRUE(eng().log().lines().empty());
}

TEST_F(TweenTest, CancelledTweenStopsWhereItIsWithoutCompleting) {
  auto& p = panel();
  auto& other = panel({5, 5});
  int completed = 0;
  tweens().move(p, {100, 0}, 1.0).onComplete([&] { ++completed; });
  tweens().move(other, {0, 0}, 1.0);
  seconds(0.5);
  tweens().cancel(p);
  seconds(1);
  EXPECT_NEAR(p.anchoredPosition.x, 50.f, 1e-3);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(other.anchoredPosition, Vec2(0, 0)) << "other rectangles' tweens go on";
}

TEST_F(TweenTest, CompletionCanChainTheNextTweenAndCallAnOperation) {
  auto& p = panel();
  auto* receiver = p.gameObject().addComponent<engine::ui::RectTransform>();  // any component with no op
  // The next tween is started from inside the first one's completion, so the service has to accept
  // a new tween for the same rectangle while it is finishing the old one.
  tweens().move(p, {100, 0}, 0.25).onComplete([&] { tweens().move(p, {100, 100}, 0.25); });
  seconds(0.25);
  EXPECT_EQ(p.anchoredPosition, Vec2(100, 0));
  seconds(0.25);
  EXPECT_EQ(p.anchoredPosition, Vec2(100, 100));
  tweens().move(p, {0, 0}, 0.1).onComplete(*receiver, "Missing");
  seconds(0.2);
  EXPECT_TRUE(logHas("error: tween completion: RectTransform has no operation Missing"));
}

TEST_F(TweenTest, ZeroOrBadDurationJumpsToTheTarget) {
  // NaN needs its own case because every ordered comparison with it is false, so a test such as d
  // <= 0 would not catch it.
  for (double d : {0.0, -1.0, std::nan("")}) {
    auto& p = panel();
    int completed = 0;
    tweens().move(p, {7, 8}, d).onComplete([&] { ++completed; });
    frames(1);
    EXPECT_EQ(p.anchoredPosition, Vec2(7, 8)) << d;
    EXPECT_EQ(completed, 1) << d;
  }
}
