// The ad network on the screen: a full-screen ad covers the game and takes every press, only
// its close control ends it (a rewarded video closed early gives nothing; one that ran to its
// end with the network's auto-close off is completed there), the countdown reads the network's
// real clock, and banners and medium rectangles are drawn where their positions put them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdsSdk.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ads/AdScreen.h"
#include "host/window/UiRenderer.h"
#include "tests/host/window/TestDisplay.h"
#include "tests/support/EngineFixture.h"

using engine::Vec2;
using engine::ads::AdEvent;
using engine::ads::AdEventKind;
using engine::ads::AdFormat;
using engine::ads::AdNetwork;
using engine::ads::AdsSdk;
using engine::ads::AdViewPosition;
using engine::ads::BannerPosition;
using engine::ads::AdScreen;

namespace {

// At this height one dp is half a pixel, so a rectangle 300 dp wide covers 150 pixels.
constexpr int kW = 640, kH = 360;
constexpr Vec2 kScreen{kW, kH};

// The game under the ads is one plain red page, so a red pixel means that the game shows and any
// other colour that something covers it. The tests drive the SDK and the simulated network, draw
// through the real renderer and read the pixels back.
class AdOverlayTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    KRV_NEED_DISPLAY();
    // The GL context has to exist before the texture cache and the renderer are made.
    ASSERT_NE(krvtest::glContext(kW, kH), nullptr);
    textures_ = std::make_unique<host::window::gl::TextureCache>();
    ui_ = std::make_unique<host::window::UiRenderer>(*textures_);
    // A network answer takes 0.1 seconds, so the waits of 0.2 seconds here and after each load are
    // long enough for it to arrive.
    net().setLatency(0.1);
    sdk().initialize();
    seconds(0.2);
    ASSERT_TRUE(sdk().isInitialized());
    // The game under the ads: a red screen.
    engine::GameObject* canvas = eng().createObject("Canvas");
    canvas->addComponent<engine::ui::RectTransform>();
    canvas->addComponent<engine::ui::Canvas>();
    auto* page = eng().createObject("Page", &canvas->transform())->addComponent<engine::ui::RectTransform>();
    page->stretch();
    page->gameObject().addComponent<engine::ui::Image>()->color = {1.f, 0.f, 0.f, 1.f};
  }
  void TearDown() override {
    // The renderer was built on the texture cache, so it goes first.
    ui_.reset();
    textures_.reset();
  }
  AdsSdk& sdk() { return eng().service<AdsSdk>(); }
  AdNetwork& net() { return eng().service<AdNetwork>(); }

  // The events are kept in the order they come, so a test can check that a reward precedes the
  // closing. Each call adds further handlers; calling it twice for one format would record every
  // event twice.
  void listen(AdFormat f) {
    for (AdEventKind k : {AdEventKind::Hidden, AdEventKind::ReceivedReward})
      sdk().onAdEvent(f, k, [this](const AdEvent& e) { heard.push_back(e.kind); });
  }
  // An ad has to be loaded before it can be shown, hence the wait between the two calls.
  void showReady(AdFormat f) {
    if (f == AdFormat::Interstitial) sdk().loadInterstitial("unit");
    else sdk().loadRewarded("unit");
    seconds(0.2);
    if (f == AdFormat::Interstitial) sdk().showInterstitial("unit");
    else sdk().showRewarded("unit");
    ASSERT_NE(net().showing(), nullptr);
  }
  void draw() {
    // Cleared to black and not to red, so that a place nobody painted is not taken for the game.
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_->drawScreen(eng(), kScreen);
    // at and red look at this copy, so a test has to draw again after every change it wants to
    // see.
    pixels_ = krvtest::readPixels(kW, kH);
    EXPECT_EQ(host::window::gl::takeErrors(), "");
  }
  // y counts up from the bottom while the copied rows start at the top, hence kH - 1 - y; each
  // pixel takes four bytes. at(0, 0) reads from byte 359 * 640 * 4 = 919040. The cast to uint8_t
  // keeps a full 255 from turning negative where char is signed.
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
    return {static_cast<uint8_t>(pixels_[i]), static_cast<uint8_t>(pixels_[i + 1]), static_cast<uint8_t>(pixels_[i + 2])};
  }
  // The bounds leave some room for rounding while still telling red from white and grey, whose
  // green and blue are high.
  bool red(int x, int y) const {
    auto p = at(x, y);
    return p[0] > 200 && p[1] < 40 && p[2] < 40;
  }
  Vec2 closeCentre() const { return AdScreen::closeArea(kScreen).center(); }

  std::unique_ptr<host::window::gl::TextureCache> textures_;
  std::unique_ptr<host::window::UiRenderer> ui_;
  std::string pixels_;
  std::vector<AdEventKind> heard;
};

TEST_F(AdOverlayTest, AnInterstitialCoversTheGameAndOnlyItsCloseControlEndsIt) {
  listen(AdFormat::Interstitial);
  EXPECT_FALSE(AdScreen::press(eng(), {320.f, 180.f}, kScreen)) << "no ad: the press goes to the game";
  ui_->setMessage("a scene failed to load");  // the ad covers the message strip too
  showReady(AdFormat::Interstitial);
  draw();
  // The four points at or near the corners and edges catch an ad that leaves a border free, the
  // others one with a hole in it.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 359}, {320, 180}, {100, 300}, {600, 30}})
    EXPECT_FALSE(red(x, y)) << "the game shows through at " << x << "," << y;
  bool title = false;  // white letters of "Interstitial" in the upper half of the card
  for (int y = 180; y < 250 && !title; ++y)
    for (int x = 200; x < 440 && !title; ++x) title = at(x, y)[0] > 230 && at(x, y)[2] > 230;
  EXPECT_TRUE(title);
  const Vec2 c = closeCentre();
  EXPECT_GT(at(static_cast<int>(c.x) + 8, static_cast<int>(c.y))[0], 200) << "the close control's white disc";
  EXPECT_GT(at(static_cast<int>(c.x), static_cast<int>(c.y) + 8)[0], 200) << "its upper part, where the message strip lies";

  // press returns true when the ad took the press, whether or not it closed anything. The second
  // point lies 60 pixels left of the close control's centre and so misses it.
  EXPECT_TRUE(AdScreen::press(eng(), {320.f, 180.f}, kScreen));
  EXPECT_TRUE(AdScreen::press(eng(), {c.x - 60.f, c.y}, kScreen)) << "beside the close control";
  frames(1);
  EXPECT_NE(net().showing(), nullptr) << "a press on the card is swallowed, not a close";

  EXPECT_TRUE(AdScreen::press(eng(), c, kScreen));
  EXPECT_EQ(net().showing(), nullptr);
  frames(1);
  // Exactly one event: the two swallowed presses before it have caused none.
  EXPECT_EQ(heard, std::vector<AdEventKind>{AdEventKind::Hidden});
  draw();
  EXPECT_TRUE(red(320, 180)) << "the game is back";
}

// The video lasts 5 seconds, so a close after 1 second comes too early and one after 5.5 seconds
// comes past its end. That last case needs auto-close off, as the ad must still be on the screen
// to be closed by hand.
TEST_F(AdOverlayTest, ARewardedVideoRewardsOnlyWhenItRanToItsEnd) {
  struct Case {
    const char* name;
    bool autoClose;
    double watch;  // seconds before the close press
    std::vector<AdEventKind> expected;
  };
  const Case cases[] = {
      {"closed early", true, 1.0, {AdEventKind::Hidden}},
      {"closed early, auto-close off", false, 1.0, {AdEventKind::Hidden}},
      {"closed after its end, auto-close off", false, 5.5, {AdEventKind::ReceivedReward, AdEventKind::Hidden}},
  };
  // Registered once for all the cases; inside the loop the handlers would pile up and repeat each
  // event.
  listen(AdFormat::Rewarded);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    net().setAutoClose(c.autoClose);
    net().setShowSeconds(AdFormat::Rewarded, 5);
    showReady(AdFormat::Rewarded);
    seconds(c.watch);
    ASSERT_NE(net().showing(), nullptr);
    EXPECT_TRUE(AdScreen::press(eng(), closeCentre(), kScreen));
    EXPECT_EQ(net().showing(), nullptr);
    frames(1);
    // The order counts as well: the reward is heard before the ad is reported hidden.
    EXPECT_EQ(heard, c.expected);
  }
}

TEST_F(AdOverlayTest, TheCountdownReadsTheNetworksRealClockEvenWhileTheGameIsPaused) {
  net().setShowSeconds(AdFormat::Interstitial, 3);
  showReady(AdFormat::Interstitial);
  // The game's time stands still from here, so a countdown read from it would stay at 3.
  eng().setTimeScale(0);
  struct Step {
    double wait;
    int left;
  };
  // The waits add up to 0, 1.2, 1.7, 2.2 and 2.8 seconds. Of 3 seconds that leaves 3, 1.8, 1.3,
  // 0.8 and 0.2, which are rounded up to 3, 2, 2, 1 and 1, so 0 is not shown while the ad is still
  // up.
  for (const Step s : {Step{0.0, 3}, Step{1.2, 2}, Step{0.5, 2}, Step{0.5, 1}, Step{0.6, 1}}) {
    seconds(s.wait);
    const auto* ad = net().showing();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(AdScreen::secondsLeft(eng(), *ad), s.left) << "after " << eng().time().real - ad->since << " s";
  }
  // The total is now 3.1 seconds, just past the ad's 3.
  seconds(0.3);
  EXPECT_EQ(net().showing(), nullptr) << "the network's own timer ended it";
}

// x1 and y1 are the first pixels outside the card. A banner of 160 pixels centred on 640 starts at
// (640 - 160) / 2 = 240 and ends before 400; a rectangle of 125 centred on 360 would start at
// 117.5 and is drawn from 118.
TEST_F(AdOverlayTest, BannersAndRectanglesAreDrawnWhereTheirPositionsPutThem) {
  struct Case {
    const char* name;
    AdFormat format;
    int position;
    int x0, y0, x1, y1;  // pixels at 360 high: one dp is half a pixel
  };
  const Case cases[] = {
      {"banner, bottom centre", AdFormat::Banner, static_cast<int>(BannerPosition::BottomCenter), 240, 0, 400, 25},
      {"banner, top left", AdFormat::Banner, static_cast<int>(BannerPosition::TopLeft), 0, 335, 160, 360},
      {"rectangle, centred", AdFormat::MRec, static_cast<int>(AdViewPosition::Centered), 245, 118, 395, 243},
      {"rectangle, top right", AdFormat::MRec, static_cast<int>(AdViewPosition::TopRight), 490, 235, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a unit of its own, so no case reuses the ad of the one before.
    const std::string unit = c.name;
    if (c.format == AdFormat::Banner) {
      sdk().createBanner(unit, static_cast<BannerPosition>(c.position));
      sdk().showBanner(unit);
    } else {
      sdk().createMRec(unit, static_cast<AdViewPosition>(c.position));
      sdk().showMRec(unit);
    }
    seconds(0.2);
    ASSERT_TRUE(net().anyVisible(c.format));
    draw();
    // Inside: the light card (its label aside); outside, one pixel off each edge: the game.
    EXPECT_FALSE(red(c.x0 + 3, c.y0 + 3));
    // The last pixel inside is x1 - 1, so x1 - 4 lies three pixels in from the edge, just as x0 +
    // 3 does on the other side.
    EXPECT_FALSE(red(c.x1 - 4, c.y1 - 4));
    // Blue tells the card from the game here, because the red page has none.
    EXPECT_GT(at(c.x1 - 4, c.y0 + 3)[2], 200) << "the light grey card, blue channel";
    // Edges on the screen's border have no outside to look at.
    EXPECT_TRUE(c.x0 == 0 || red(c.x0 - 1, (c.y0 + c.y1) / 2)) << "left of it";
    EXPECT_TRUE(c.x1 == kW || red(c.x1, (c.y0 + c.y1) / 2)) << "right of it";
    EXPECT_TRUE(c.y0 == 0 || red((c.x0 + c.x1) / 2, c.y0 - 1)) << "below it";
    EXPECT_TRUE(c.y1 == kH || red((c.x0 + c.x1) / 2, c.y1)) << "above it";
    // The card is taken away at the end of each case, since the next one expects the game all
    // round its own.
    if (c.format == AdFormat::Banner) sdk().hideBanner(unit);
    else sdk().hideMRec(unit);
    draw();
    EXPECT_TRUE(red(c.x0 + 3, c.y0 + 3)) << "hidden again";
  }
}

TEST_F(AdOverlayTest, ABannerWithoutAnAdIsNotDrawn) {
  net().setFill(AdFormat::Banner, false);
  sdk().createBanner("empty", BannerPosition::BottomCenter);
  sdk().showBanner("empty");
  seconds(0.2);
  draw();
  // This point lies well inside the area that a banner at the bottom centre would cover, 240 to
  // 400 across and 0 to 25 up.
  EXPECT_TRUE(red(320, 10));
}

}  // namespace
