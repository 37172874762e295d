/*
 * Checks how the ad network takes its settings from settings/ads.json, and how banner and ad view
 * positions are decoded from scene data. The settings tests start an engine on a content folder,
 * fetch the AdNetwork service and compare its values and the engine log with what is expected.
 * ContentDir supplies a temporary folder for each case and deletes it afterwards. The position
 * test needs no engine and calls the field codecs directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ads/AdNetwork.h"

using engine::ads::AdFormat;
using engine::ads::AdNetwork;

namespace {

/// A content folder holding only settings/ads.json with the given text (none when null).
class ContentDir {
 public:
  explicit ContentDir(const char* adsJson) {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "krv-ads-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so path_ can be taken from it
    // only afterwards. ADD_FAILURE is used because the fatal assertions return from the function,
    // which a constructor does not allow.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
    std::filesystem::create_directories(path_ / "settings");
    // The temporary stream closes at the end of this statement, so the text is on disk before an
    // engine reads it.
    if (adsJson) std::ofstream(path_ / "settings" / "ads.json") << adsJson;
  }
  ~ContentDir() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Callers declare the ContentDir before the engine, so the engine is destroyed first and the
// folder outlives it.
std::unique_ptr<engine::Engine> engineWithContent(const std::filesystem::path& dir) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  cfg.contentDir = dir;
  return std::make_unique<engine::Engine>(std::move(cfg));
}

}  // namespace

// contentDir is left unset here, so the figures also depend on the source tree's own content.
TEST(AdNetworkSettings, AFreshEngineTakesTheDeployedDefaults) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;  // the source tree's content/
  engine::Engine eng(std::move(cfg));
  AdNetwork& net = eng.service<AdNetwork>();
  EXPECT_DOUBLE_EQ(net.latency(), 0.5);
  EXPECT_TRUE(net.autoClose());
  EXPECT_DOUBLE_EQ(net.showSeconds(AdFormat::Interstitial), 3);
  EXPECT_DOUBLE_EQ(net.showSeconds(AdFormat::AppOpen), 3);
  EXPECT_DOUBLE_EQ(net.showSeconds(AdFormat::Rewarded), 5);
  for (int f = 0; f < engine::ads::kAdFormatCount; ++f) EXPECT_TRUE(net.fill(static_cast<AdFormat>(f)));
  EXPECT_TRUE(eng.log().lines().empty());
}

// Each setting is judged alone: in the "wrong types" case four bad values give four messages, and
// each keeps its own default. The number 0 is not accepted as false.
TEST(AdNetworkSettings, SettingsSteerTheNetworkAndBadValuesKeepTheDefaults) {
  struct Case {
    const char* name;
    const char* json;  // null: no settings file
    double latency;
    bool autoClose;
    bool interstitialFill;
    double rewardedSeconds;
    std::vector<std::string> errors;
  } cases[] = {
      {"no file", nullptr, 0.5, true, true, 5, {}},
      {"steered",
       R"({"network": {"latency": 2, "autoClose": false, "fill": {"interstitial": false},
           "showSeconds": {"rewarded": 30}}})",
       2, false, false, 30, {}},
      {"wrong types",
       R"({"network": {"latency": -1, "autoClose": "yes", "fill": {"interstitial": 0},
           "showSeconds": {"rewarded": "long"}}})",
       0.5, true, true, 5,
       {"error: settings ads: network.latency should be a number of seconds, 0 or more; keeping the default",
        "error: settings ads: network.autoClose should be true or false; keeping the default",
        "error: settings ads: network.fill.interstitial should be true or false; keeping the default",
        "error: settings ads: network.showSeconds.rewarded should be a number of seconds, 0 or more; keeping the "
        "default"}},
      {"network is not an object", R"({"network": [1, 2]})", 0.5, true, true, 5,
       {"error: settings ads: network should be an object; keeping the defaults"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentDir dir(c.json);
    auto eng = engineWithContent(dir.path());
    AdNetwork& net = eng->service<AdNetwork>();
    EXPECT_DOUBLE_EQ(net.latency(), c.latency);
    EXPECT_EQ(net.autoClose(), c.autoClose);
    EXPECT_EQ(net.fill(AdFormat::Interstitial), c.interstitialFill);
    // No case sets the rewarded fill, so it must stay true even where the same object turns the
    // interstitial fill off.
    EXPECT_TRUE(net.fill(AdFormat::Rewarded));
    EXPECT_DOUBLE_EQ(net.showSeconds(AdFormat::Rewarded), c.rewardedSeconds);
    // Compares the whole log, so an extra, missing or reordered message fails too. The first two
    // cases expect no lines.
    EXPECT_EQ(eng->log().lines(), c.errors);
  }
}

TEST(AdNetworkSettings, AnUnreadableSettingsFileLeavesTheNetworkRunningOnDefaults) {
  // The text breaks off in the middle of a value, so it is not valid JSON at all, unlike the
  // wrongly typed cases above.
  ContentDir dir("{ \"network\": { \"latency\": ");
  auto eng = engineWithContent(dir.path());
  AdNetwork& net = eng->service<AdNetwork>();
  EXPECT_DOUBLE_EQ(net.latency(), 0.5);
  // Fatal on purpose, since front() on an empty list below would be undefined.
  ASSERT_FALSE(eng->log().lines().empty());
  // rfind with position 0 matches only at the start, which leaves the rest of the message free.
  EXPECT_EQ(eng->log().lines().front().rfind("error: settings ", 0), 0u) << eng->log().lines().front();
}

// Names must match exactly, including case, and numbers must be whole and in range: 0 and 8 pass,
// while -1, 9 and 2.5 are refused.
TEST(AdPositions, SceneDataNamesOrNumbersAPositionAndAnythingElseIsRefused) {
  struct Case {
    const char* json;
    int expected;  // -1: refused
  } cases[] = {
      {R"("TopCenter")", 1}, {R"("BottomLeft")", 6}, {"8", 8},         {"0", 0},
      {"9", -1},             {"-1", -1},             {R"("Top")", -1}, {"true", -1},
      {"2.5", -1},           {R"("bottomleft")", -1},
  };
  engine::FieldContext ctx;
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The two fields start at different positions, 1 and 6, so every accepted value has to change
    // at least one of them.
    engine::ads::BannerPosition banner = engine::ads::BannerPosition::TopCenter;
    engine::ads::AdViewPosition view = engine::ads::AdViewPosition::BottomLeft;
    const engine::Json j = engine::Json::parse(c.json);
    if (c.expected < 0) {
      EXPECT_THROW(engine::FieldCodec<engine::ads::BannerPosition>::set(banner, j, ctx), engine::FieldError);
      EXPECT_THROW(engine::FieldCodec<engine::ads::AdViewPosition>::set(view, j, ctx), engine::FieldError);
      EXPECT_EQ(banner, engine::ads::BannerPosition::TopCenter) << "a refused value leaves the field alone";
    } else {
      engine::FieldCodec<engine::ads::BannerPosition>::set(banner, j, ctx);
      engine::FieldCodec<engine::ads::AdViewPosition>::set(view, j, ctx);
      EXPECT_EQ(static_cast<int>(banner), c.expected);
      EXPECT_EQ(static_cast<int>(view), c.expected);
      // Reading back gives the number even when the position was set by name: "TopCenter" returns
      // 1.
      EXPECT_EQ(engine::FieldCodec<engine::ads::BannerPosition>::get(banner), c.expected);
    }
  }
}
