// The forty missions krv-citygen --missions lays out in the four cities.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/nav/NavMesh.h"
#include "engine/nav/Navigation.h"
#include "tests/support/SceneFolder.h"
#include "tools/citygen/Cities.h"
#include "tools/citygen/Missions.h"

using citygen::City;
using citygen::Mission;
using citygen::MissionEnemy;

namespace {

// Kill targets by level index 0 to 9, written out here so that the tests do not take them from the
// code they check; the four modes share them.
constexpr int kTargets[10] = {2, 3, 4, 4, 5, 5, 6, 7, 8, 9};

const City& city(int env) {
  static const City cities[4] = {citygen::makeCity(1), citygen::makeCity(2), citygen::makeCity(3),
                                 citygen::makeCity(4)};
  return cities[env - 1];
}

// Level lists by mode, 1 to 4, cached like the cities. Mode n is laid out in city n, so the first
// call here also needs all the cities built.
const std::vector<Mission>& missions(int mode) {
  static const std::vector<Mission> all[4] = {citygen::makeMissions(city(1), 1), citygen::makeMissions(city(2), 2),
                                              citygen::makeMissions(city(3), 3), citygen::makeMissions(city(4), 4)};
  return all[mode - 1];
}

// Adds up the spawn points of every wave, counting one enemy per point.
int waveEnemies(const Mission& m) {
  int n = 0;
  for (const auto& w : m.waves) n += static_cast<int>(w.points.size());
  return n;
}

// Unit heading for a yaw in degrees: 0 looks along +z and 90 along +x.
engine::Vec3 forward(float yaw) { return {std::sin(glm::radians(yaw)), 0.f, std::cos(glm::radians(yaw))}; }

}  // namespace

TEST(Missions, TheSameBytesOnEveryRunAndTenDifferentLevelsAMode) {
  for (int mode = 1; mode <= 4; ++mode) {
    // Lays the missions out afresh and compares the JSON text with the cached set's, which catches
    // a result that depends on earlier calls.
    EXPECT_EQ(citygen::modeObject(citygen::makeMissions(city(mode), mode)).dump(), citygen::modeObject(missions(mode)).dump());
    std::set<std::vector<std::string>> routes;
    std::set<std::string> starts;
    for (const Mission& m : missions(mode)) {
      routes.insert(m.route);
      // Ten distinct first crossings mean that no two levels of a mode begin at the same place.
      starts.insert(m.route.front());
    }
    EXPECT_EQ(routes.size(), 10u) << "mode " << mode;
    EXPECT_EQ(starts.size(), 10u) << "mode " << mode;
  }
  EXPECT_THROW(citygen::makeMissions(city(1), 0), std::out_of_range);
}

TEST(Missions, EveryLevelHoldsItsKillTargetAndGrowsHarder) {
  for (int mode = 1; mode <= 4; ++mode) {
    const auto& levels = missions(mode);
    ASSERT_EQ(levels.size(), 10u);
    for (int l = 0; l < 10; ++l) {
      const Mission& m = levels[static_cast<size_t>(l)];
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(l));
      EXPECT_EQ(m.killTarget(), kTargets[l]);
      // Counted from the parts, not from hostiles(): posts, patrols and rivals placed, waves, hunters.
      EXPECT_GE(static_cast<int>(m.enemies.size()) + waveEnemies(m) + m.hunters, kTargets[l]);
      EXPECT_EQ(m.onFoot, l == 1 || l == 3);
      // Integer division adds a crossing every third level: 2 for levels 0 to 2, 3 up to level 5,
      // 4 up to level 8, and 5 for level 9.
      EXPECT_EQ(m.route.size(), static_cast<size_t>(2 + l / 3));
      if (l > 0) {
        const Mission& before = levels[static_cast<size_t>(l - 1)];
        // Rivals are taken off because some harbour levels have them and others do not, which
        // would upset the steady growth from level to level.
        EXPECT_GE(m.hostiles() - m.rivals(), before.hostiles() - before.rivals());
        EXPECT_GE(m.route.size(), before.route.size());
      }
      int patrols = 0;
      for (const auto& e : m.enemies) {
        // The expected side is 2 unless this is a faction 3 enemy in mode 4, so faction 3
        // elsewhere, or another number, fails.
        EXPECT_EQ(e.faction, e.faction == 3 && mode == 4 ? 3 : 2) << "a rival crew only in the harbour";
        if (!e.patrol.empty()) ++patrols;
      }
      EXPECT_GE(patrols, 1);
      EXPECT_EQ(m.hunters > 0, l >= 5);
      EXPECT_EQ(!m.waves.empty(), l >= 2);
      EXPECT_GE(m.coins.size(), 4u);
    }
  }
  // Every pace of patrol and a rival crew in some harbour levels, not all.
  std::set<MissionEnemy::Pace> paces;
  int rivalLevels = 0;
  for (int mode = 1; mode <= 4; ++mode)
    for (const Mission& m : missions(mode)) {
      for (const auto& e : m.enemies)
        if (!e.patrol.empty()) paces.insert(e.pace);
      rivalLevels += m.rivals() > 0 ? 1 : 0;
    }
  EXPECT_EQ(paces.size(), 3u);
  EXPECT_GT(rivalLevels, 0);
  EXPECT_LT(rivalLevels, 10);
}

// Arrows lead the way a player cannot see on the mini-map: at the start (or the change point),
// then at every turn, each in sight of the one before, pointing along the route.
TEST(Missions, ArrowsLeadFromTheStartThroughEveryTurnEachInSightOfTheLast) {
  for (int mode = 1; mode <= 4; ++mode) {
    const City& c = city(mode);
    for (const Mission& m : missions(mode)) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(m.level));
      std::vector<citygen::Spot> way;
      // On a driving level the chain begins one arrow earlier, with the one that leads to the
      // change point.
      if (!m.onFoot) way.push_back(m.arrowToChange);
      way.push_back(m.arrowToEnemies);
      way.insert(way.end(), m.arrows.begin(), m.arrows.end());
      // Turns are the crossings between the first and the last, so five crossings need three
      // arrows. The assert also keeps the indices below inside the route.
      ASSERT_EQ(m.arrows.size(), m.route.size() - 2);
      for (size_t i = 0; i < m.arrows.size(); ++i) {
        // Arrow i stands at crossing i + 1 and points at crossing i + 2, as crossing 0 is the
        // start.
        const engine::Vec3 turn = c.node(m.route[i + 1]), next = c.node(m.route[i + 2]);
        EXPECT_LT(glm::length(engine::Vec2(m.arrows[i].at.x - turn.x, m.arrows[i].at.z - turn.z)), 0.05f);
        // The dot product of two unit vectors is 1 when they agree; this tolerance allows about
        // 2.5 degrees.
        EXPECT_NEAR(glm::dot(forward(m.arrows[i].yaw), glm::normalize(next - turn)), 1.f, 1e-3f);
      }
      for (size_t i = 0; i + 1 < way.size(); ++i)
        EXPECT_TRUE(c.isClearLine({way[i].at.x, way[i].at.z}, {way[i + 1].at.x, way[i + 1].at.z}, 0.2f)) << "arrow " << i;
      if (!m.onFoot) {
        EXPECT_TRUE(c.isClearLine({m.arrowToChange.at.x, m.arrowToChange.at.z}, {m.change.at.x, m.change.at.z}, 0.2f));
      }
    }
  }
}

TEST(Missions, TheChangePointSpansTheStreetTheCarIsOn) {
  for (int mode = 1; mode <= 4; ++mode) {
    const City& c = city(mode);
    for (const Mission& m : missions(mode)) {
      if (m.onFoot) continue;
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(m.level));
      const engine::Vec3 start = c.node(m.route[0]), next = c.node(m.route[1]);
      // On the first street, between the two crossings, facing along it.
      const engine::Vec3 along = glm::normalize(next - start);
      EXPECT_NEAR(glm::dot(forward(m.change.yaw), along), 1.f, 1e-3f);
      // Distance from the first crossing measured along the street; it must keep 8 m from either
      // end.
      const float t = glm::dot(m.change.at - start, along);
      EXPECT_GT(t, 8.f);
      EXPECT_LT(t, glm::length(next - start) - 8.f);
      EXPECT_LT(glm::length(m.change.at - (start + along * t)), 0.05f);
      // Wider than the street and both pavements: no way past it on the street.
      const bool column = std::abs(along.z) > 0.5f;
      int col = 0, row = 0;
      ASSERT_TRUE(c.parseNode(m.route[0], col, row));
      const float street = column ? c.colW[static_cast<size_t>(col)] : c.rowW[static_cast<size_t>(row)];
      // For a 14 m street half the box must reach 7 + 3 = 10 m, so the whole is at least 20 m
      // wide.
      EXPECT_GE(m.changeWidth * 0.5f, street * 0.5f + 3.f);
      // The heading turned a quarter to the right in the ground plane: +z gives +x.
      const engine::Vec3 right{along.z, 0.f, -along.x};
      for (float side : {-1.f, 1.f}) {
        const engine::Vec3 end = m.change.at + right * (side * m.changeWidth * 0.5f);
        EXPECT_FALSE(c.onStreet({end.x, end.z})) << "the box ends on a street";
      }
    }
  }
}

// Every place a level puts someone is standing room on the city's navigation mesh, with a way
// from there to the route's first crossing.
TEST(Missions, EveryStartPostWaypointAndSpawnPointStandsOnTheMeshWithAWayToTheRoute) {
  for (int mode = 1; mode <= 4; ++mode) {
    const City& c = city(mode);
    krv::test::SceneFolder folder("krv-missions-test");
    folder.write("scenes/city.json", citygen::compactScene({{"objects", {citygen::cityObject(c)}}}));
    for (const auto& [key, colour] : c.materials) folder.write(citygen::materialPath(key), citygen::materialJson(colour).dump());
    folder.write("materials/gameplay/sign.json", R"({"color": [1, 1, 1, 1]})");
    auto roots = folder.build("scenes/city.json");
    ASSERT_EQ(roots.size(), 1u);
    roots[0]->setActive(true);
    folder.eng().goLive(*roots[0]);
    folder.eng().step(1.0 / 60.0);
    // Belongs to this folder's engine, which ends with the loop pass, so the reference must not
    // leave it.
    engine::NavMesh& mesh = folder.eng().service<engine::Navigation>().mesh();
    for (const Mission& m : missions(mode)) {
      const engine::Vec3 route = c.node(m.route.front());
      std::vector<std::pair<std::string, engine::Vec3>> places = {{"player", m.player.at}, {"companion", m.girl.at}};
      for (size_t i = 0; i < m.enemies.size(); ++i) {
        places.push_back({"enemy " + std::to_string(i + 1), m.enemies[i].spot.at});
        for (const auto& w : m.enemies[i].patrol) places.push_back({"waypoint of " + std::to_string(i + 1), w});
      }
      for (const auto& w : m.waves)
        for (const auto& p : w.points) places.push_back({"spawn point", p.at});
      if (m.hunters > 0) places.push_back({"hunters", m.hunterSpawn.at});
      for (const auto& [what, at] : places) {
        SCOPED_TRACE(c.style + " level " + std::to_string(m.level) + " " + what);
        auto on = mesh.samplePosition(at, 1.f);
        ASSERT_TRUE(on.has_value());
        // Finding the mesh within 1 m is not enough: the spot found must also lie less than 0.3 m
        // to the side. Height is left out.
        EXPECT_LT(glm::length(engine::Vec2(on->x - at.x, on->z - at.z)), 0.3f) << "off the mesh";
        engine::NavPath path = mesh.findPath(at, route);
        EXPECT_EQ(path.status, engine::NavPathStatus::Complete);
      }
    }
  }
}

TEST(Missions, ABriefingTellsBothMissionsOfItsList) {
  for (int l = 0; l < 10; ++l) {
    const Mission& squad = missions(1)[static_cast<size_t>(l)];
    const Mission& robbery = missions(2)[static_cast<size_t>(l)];
    const Mission& mafia = missions(4)[static_cast<size_t>(l)];
    // Briefings pair modes 1 and 3 for the police and 2 and 4 for the gang. One target sentence
    // fits both because the pair shares kTargets.
    const std::string police = citygen::briefing(squad, missions(3)[static_cast<size_t>(l)]);
    const std::string gang = citygen::briefing(robbery, mafia);
    for (const std::string& text : {police, gang}) {
      EXPECT_NE(text.find("Take down " + std::to_string(kTargets[l]) + "."), std::string::npos) << text;
      EXPECT_EQ(text.find(l == 1 || l == 3 ? "on foot" : "yellow marker") != std::string::npos, true) << text;
    }
    // Rivals belong to mode 4, so the gang's text mentions them on just the levels where they
    // appear, and the police text not at all.
    EXPECT_EQ(gang.find("rival") != std::string::npos, mafia.rivals() > 0) << gang;
    EXPECT_EQ(police.find("rival"), std::string::npos) << police;
    EXPECT_EQ(gang.find("Hunters") != std::string::npos, robbery.hunters > 0) << gang;
  }
}

TEST(Missions, AnArrayFieldIsReplacedAndTheTextAroundItKept) {
  struct Case {
    std::string text;
    nlohmann::json value;
    std::string expected;
  };
  // The first case puts a bracket inside a string and the second nests arrays, so a search for the
  // next ] would cut the field short. The expected text also fixes the indent, one space deeper
  // than the field's own line.
  const std::vector<Case> cases = {
      {"{\n  \"a\": 1,\n  \"m\": [\n   \"old ] one\",\n   \"x\"\n  ],\n  \"b\": {\"c\": [1]}\n}\n", {"new [1]", "q\"t"},
       "{\n  \"a\": 1,\n  \"m\": [\n   \"new [1]\",\n   \"q\\\"t\"\n  ],\n  \"b\": {\"c\": [1]}\n}\n"},
      {"{\"m\": [[1, 2], 3], \"n\": [4]}", {5},
       "{\"m\": [\n 5\n], \"n\": [4]}"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    citygen::replaceArray(text, "m", c.value);
    EXPECT_EQ(text, c.expected);
  }
  std::string none = "{\"n\": [1]}";
  EXPECT_THROW(citygen::replaceArray(none, "m", {1}), std::runtime_error);
  // The one closing bracket is inside a string, so the array never ends; the text must come back
  // unchanged after the throw.
  std::string open = "{\"m\": [1, \"]\"";
  EXPECT_THROW(citygen::replaceArray(open, "m", {1}), std::runtime_error);
  EXPECT_EQ(open, "{\"m\": [1, \"]\"");
}
