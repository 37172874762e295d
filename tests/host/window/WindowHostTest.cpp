// The window host's parts that need no display: its command line and the frame-time figures.
#include <gtest/gtest.h>

#include "host/window/FrameStats.h"
#include "host/window/WindowOptions.h"

namespace {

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
  EXPECT_FALSE(o.watch) << "a script's frames are not drawn unless asked";
  // Fresh options, because the parser writes into the object it gets and values from the first
  // call would still be there.
  WindowOptions watched;
  ASSERT_TRUE(host::window::parseWindowArgs({"--script", "s.krv", "--watch"}, watched, error)) << error;
  EXPECT_TRUE(watched.watch);

  WindowOptions play;
  ASSERT_TRUE(host::window::parseWindowArgs({}, play, error));
  EXPECT_EQ(play.frames, -1) << "playing runs until the window closes";
  EXPECT_TRUE(play.screenshot.empty());

  // "10x720" is well formed, so its refusal shows that a size also has a lower limit. "1280x720x3"
  // and "12abc" start with a usable value; the text left over must make them fail.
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
    // rfind from position 0 matches just at the start, so the parser may add details after the
    // message.
    EXPECT_EQ(e.rfind(c.message, 0), 0u) << e;
  }
}

TEST(FrameStats, QuantilesByNearestRankLeavingOutTheFirstInterval) {
  host::window::FrameStats s;
  // With no frames added, a quantile is 0 rather than a read from an empty list.
  EXPECT_EQ(s.workMs(0.5), 0);
  // Work 1..100 ms; intervals: a long first one (no predecessor) then 16 ms, one 40 ms hitch.
  for (int i = 1; i <= 100; ++i) s.add(i / 1000.0, i == 1 ? 5.0 : (i == 50 ? 0.040 : 0.016));
  // The nearest rank is a value that was really measured: of 100 values the median is the 50th, 50
  // ms and not 50.5, and p99 is the 99th.
  EXPECT_DOUBLE_EQ(s.workMs(0.5), 50);
  EXPECT_DOUBLE_EQ(s.workMs(0.99), 99);
  EXPECT_DOUBLE_EQ(s.intervalMs(0.5), 16);
  // If the first interval of 5 s counted, the maximum would be 5000 ms. The 99 intervals left are
  // 98 of 16 ms and the hitch of 40 ms.
  EXPECT_DOUBLE_EQ(s.intervalMs(1.0), 40) << "the first frame's interval is not a frame time";
  EXPECT_NE(s.summary().find("work median 50.00 ms, p99 99.00 ms"), std::string::npos) << s.summary();
}

}  // namespace
