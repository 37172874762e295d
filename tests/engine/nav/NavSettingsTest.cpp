// nav.json: good values are taken, bad ones are logged by name and replaced by the default.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/nav/NavSettings.h"

namespace krv::test {
namespace {

using engine::Json;

// Each value must arrive in its own field, and good values must leave the log empty.
TEST(NavSettingsTest, TakesEveryValueItIsGiven) {
  engine::Log log;
  // Stops the echo only; lines are still kept and counted, which the tests rely on.
  log.setEcho(false);
  Json j = {{"agentRadius", 0.4},  {"agentHeight", 1.8},    {"maxClimb", 0.3},  {"maxSlope", 40},
            {"cellSize", 0.2},     {"cellHeight", 0.05},    {"tileSize", 96},   {"layerMask", Json::array({0, 3})},
            {"buildThreads", 2},   {"maxAgents", 64},       {"edgeMaxError", 1.0}};
  engine::NavSettings s = engine::NavSettings::fromJson(j, log);
  EXPECT_FLOAT_EQ(s.agentRadius, 0.4f);
  EXPECT_FLOAT_EQ(s.agentHeight, 1.8f);
  EXPECT_FLOAT_EQ(s.maxClimb, 0.3f);
  EXPECT_FLOAT_EQ(s.maxSlope, 40.f);
  EXPECT_FLOAT_EQ(s.cellSize, 0.2f);
  EXPECT_FLOAT_EQ(s.cellHeight, 0.05f);
  EXPECT_EQ(s.tileSize, 96);
  // Layers are given as a list of numbers and become bits: 0 and 3 set bits 0 and 3, which is
  // binary 1001.
  EXPECT_EQ(s.layerMask, 0b1001u);
  EXPECT_EQ(s.buildThreads, 2);
  EXPECT_EQ(s.maxAgents, 64);
  EXPECT_FLOAT_EQ(s.edgeMaxError, 1.f);
  EXPECT_EQ(log.count(), 0u);
}

// One key with a value that must be refused, kept as raw JSON so that it can be of a wrong type
// too.
struct BadCase {
  const char* key;
  Json value;
};
// googletest calls this to show the parameter. The suite has no name generator, so its tests are
// only numbered and this text tells the cases apart.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.key << " = " << c.value.dump(); }

class BadValue : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadValue, IsLoggedByNameAndTheDefaultKept) {
  engine::Log log;
  log.setEcho(false);
  const engine::NavSettings defaults;
  engine::NavSettings s = engine::NavSettings::fromJson({{GetParam().key, GetParam().value}, {"maxClimb", 0.25}}, log);
  // Comparing hashes covers the build values in one go. The three fields below are checked one by
  // one, so the test does not depend on the hash including them.
  EXPECT_EQ(s.buildHash(), [&] {
    engine::NavSettings d;
    d.maxClimb = 0.25f;  // the good value next to it still counts
    return d.buildHash();
  }());
  EXPECT_EQ(s.layerMask, defaults.layerMask);
  EXPECT_EQ(s.buildThreads, defaults.buildThreads);
  EXPECT_EQ(s.maxAgents, defaults.maxAgents);
  // Exactly one line: the good maxClimb must not be reported along with the bad value.
  ASSERT_EQ(log.count(), 1u);
  EXPECT_NE(log.lines()[0].find(GetParam().key), std::string::npos) << log.lines()[0];
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(log.lines()[0].rfind("error: ", 0), 0u) << log.lines()[0];
}

// The cases mix wrong types with values out of range. One bad layer spoils the whole list: with 0
// and 32 the default mask stays, not bit 0 alone. A 32-bit mask ends at layer 31. True does not
// pass for 1, and null counts as a bad value, not as a missing key.
INSTANTIATE_TEST_SUITE_P(Cases, BadValue,
                         ::testing::Values(BadCase{"agentRadius", -0.5}, BadCase{"agentRadius", "wide"},
                                           BadCase{"agentHeight", 0}, BadCase{"maxSlope", 90},
                                           BadCase{"cellSize", 0}, BadCase{"cellHeight", Json::array({0.1})},
                                           BadCase{"tileSize", 12.5}, BadCase{"tileSize", 4},
                                           BadCase{"layerMask", Json::array({0, 32})}, BadCase{"layerMask", -1},
                                           BadCase{"buildThreads", true}, BadCase{"maxAgents", 0},
                                           BadCase{"edgeMaxLength", nullptr}));

TEST(NavSettingsTest, SettingsThatAreNotAnObjectGiveTheDefaults) {
  engine::Log log;
  log.setEcho(false);
  engine::NavSettings s = engine::NavSettings::fromJson(Json::array({1, 2}), log);
  EXPECT_EQ(s.buildHash(), engine::NavSettings{}.buildHash());
  // The whole document is refused with a single line, not one for each element.
  EXPECT_EQ(log.count(), 1u);
}

}  // namespace
}  // namespace krv::test
