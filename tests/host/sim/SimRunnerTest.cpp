/*
 * Runs whole scripts through the simulator as the command line would: the text goes to a file, the
 * arguments are parsed, and the exit status and both output streams are compared. Status 0 means
 * that the script held, 1 that an expectation failed and 2 that a line could not be carried out.
 * Every run builds its own game, and progress passes from one to the next only through a shared
 * --data-dir. One test starts the built program itself, and one calls the word splitter directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "engine/core/Engine.h"
#include "host/sim/SimRunner.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

// extra is taken by value because the script's path is appended to it, after the options.
Result runScript(const std::string& text, std::vector<std::string> extra = {}) {
  static int n = 0;
  auto dir = std::filesystem::temp_directory_path() / ("krv-simtest-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The counter gives each script in this process its own file, and the process id in the
  // directory's name keeps other processes away.
  auto path = dir / ("s" + std::to_string(++n) + ".krv");
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before runSim opens the file.
  std::ofstream(path) << text;
  host::sim::SimOptions o;
  std::string error;
  extra.push_back(path.string());
  EXPECT_TRUE(host::sim::parseSimArgs(extra, o, error)) << error;
  std::ostringstream out, err;
  int status = host::sim::runSim(o, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(SimRunner, FailedExpectationExitsWithOneAndNamesTheLine) {
  Result r = runScript("prefs set Coins 5\n\nexpect prefs.Coins == 6\nexpect prefs.Coins == 5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3: expect prefs.Coins == 6 failed: actual 5"), std::string::npos) << r.err;
}

TEST(SimRunner, BadScriptLinesExitWithTwoAndNameTheLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"frames 1\nfly away\n", ":2: unknown command 'fly'"},
      {"frames x\n", "expected a number for frames"},
      {"expect nothing == 1\n", "unknown query 'nothing'"},
      {"expect @NoSuchType.x == 1\n", "no component type 'NoSuchType'"},
      {"prefs text \"open\n", "unterminated quote"},
      {"call /Nowhere Go\n", "no object at /Nowhere"},
      {"expect frame == value(/Nowhere.active)\n", "no object at /Nowhere"},
      {"load NoSuchScene\n", "scene load failed"},
  };
  for (auto& c : cases) {
    Result r = runScript(c.script);
    // Status 2 keeps a broken script apart from a failed expectation, which gives 1.
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
  }
}

TEST(SimRunner, DumpPrintsOneLineOfJsonWithTheLogSinceTheLastDump) {
  Result r = runScript("prefs set A 1\nframes 2\ndump\ndump prefs.A\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  // A plain dump is one line of JSON, so getline takes the whole snapshot. A dump with a query
  // prints just the value, here a bare 1.
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  auto snap = engine::Json::parse(first);
  EXPECT_EQ(snap["frame"], 2);
  EXPECT_EQ(snap["prefs"]["A"], 1);
  EXPECT_TRUE(snap["objects"].is_array());
  EXPECT_EQ(second, "1");
}

// The log holds the line "my UI"; "my" alone is only a part of it and must not match. The queries
// are quoted in the script because they contain spaces.
TEST(SimRunner, LogHasAsksForAWholeLineAnywhereInTheLog) {
  Result r = runScript(
      "load KRV_GunSelections\nframes 2\nexpect \"log.has.my UI\" == true\nexpect \"log.has.my\" == false\n"
      "expect \"log.has.not a line\" == false\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(SimRunner, DataDirKeepsProgressBetweenRuns) {
  auto dir = std::filesystem::temp_directory_path() / ("krv-simdata-" + std::to_string(::getpid()));
  // Cleared first, so that Coins can only come from the run below and not from an earlier process
  // with the same id.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(runScript("prefs set Coins 42\n", {"--data-dir", dir.string()}).status, 0);
  Result again = runScript("expect prefs.Coins == 42\n", {"--data-dir", dir.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  // Without --data-dir every run starts fresh.
  EXPECT_EQ(runScript("expect prefs.Coins == 0\n").status, 0);
  std::filesystem::remove_all(dir);
}

TEST(SimRunner, OneSeedPlaysTheSameGameTwice) {
  // A level with its random hint card, shots, kills and the win sequence: every dump of the
  // whole game (objects, fields, progress, log) is the same in a second run with the seed.
  const std::string level =
      "prefs set mode 2\nprefs set currentlevel1 3\nprefs set CLevel2 3\nload KRV_GamePlay\nframes 30\ndump\n"
      "set /Player.Transform.position value(/Levels/Mode2/Level3/Enemy1.Transform.position)\n"
      "call /Levels/Mode2/Level3/Enemy1/Head PlayerShot 100\ncall /Levels/Mode2/Level3/Enemy3 Hit 60\n"
      "frames 10\ndump\ncall /Levels/Mode2/Level3/Enemy2 Hit 100\ncall /Levels/Mode2/Level3/Enemy3 Hit 60\n"
      "call /Levels/Mode2/Level3/SpawnTrigger SpawnEnemies\nframes 1\ncall /Enemy Hit 100\nseconds 6\ndump\n";
  Result first = runScript(level, {"--seed", "1"});
  Result second = runScript(level, {"--seed", "1"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  // The level script dumps three times, one line each. Without this count two empty outputs would
  // pass as equal.
  ASSERT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 3);
  // The comparison sits in EXPECT_TRUE so that a failure prints the offset of the first differing
  // byte instead of two complete dumps. mismatch is given both ends, so outputs of unequal length
  // are handled.
  EXPECT_TRUE(first.out == second.out) << "the runs part at byte "
                                       << std::mismatch(first.out.begin(), first.out.end(), second.out.begin(),
                                                        second.out.end()).first - first.out.begin();
  // The dumps carry the draws: another seed deals another card.
  bool another = false;
  // One other seed may happen to draw the same card, so up to four are tried. The || stops running
  // scripts as soon as one output differs.
  for (const char* seed : {"2", "3", "4", "5"}) another = another || runScript(level, {"--seed", seed}).out != first.out;
  EXPECT_TRUE(another);
}

// The script runs no frame before it expects frame 1, so it fails on purpose; its error text is
// sent to /dev/null to keep the test's output quiet.
TEST(SimRunner, TheExecutableReportsTheExitStatus) {
  auto path = std::filesystem::temp_directory_path() / ("krv-exit-" + std::to_string(::getpid()) + ".krv");
  std::ofstream(path) << "expect frame == 1\n";
  std::string cmd = std::string(KRV_BINARY) + " sim " + path.string() + " 2>/dev/null";
  int raw = std::system(cmd.c_str());
  // system returns a wait status, and WEXITSTATUS means something only when the process ended by
  // itself.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::filesystem::remove(path);
}

// A '#' starts a comment when it stands apart as in "# press". Inside quotes, within a word as in
// "3#x" or directly before text as in "#0" it belongs to the word.
TEST(SimRunner, SplitWordsHonoursQuotesAndComments) {
  using V = std::vector<std::string>;
  EXPECT_EQ(host::sim::splitWords("input down \"Toggle Camera\" # press"), (V{"input", "down", "Toggle Camera"}));
  EXPECT_EQ(host::sim::splitWords("prefs text K \"a # b\""), (V{"prefs", "text", "K", "a # b"}));
  // Empty quotes make an empty word and not a missing one, so a script can store an empty text.
  EXPECT_EQ(host::sim::splitWords("prefs text K \"\""), (V{"prefs", "text", "K", ""}));
  EXPECT_TRUE(host::sim::splitWords("   # only a comment").empty());
  EXPECT_EQ(host::sim::splitWords("load #0 # the first scene"), (V{"load", "#0"}));
  EXPECT_EQ(host::sim::splitWords("prefs set K 3#x"), (V{"prefs", "set", "K", "3#x"}));
}

// Each case is a script of its own in a fresh game. Where the exact reason is left open, as for a
// path that leads outside, only the "spawn: " in front is compared.
TEST(SimRunner, SpawnRefusesWhatItCannotCreate) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"spawn", "usage: spawn TEMPLATE"},
      {"spawn nothing.json", "spawn: nothing.json: cannot open"},
      {"spawn ../outside.json", "spawn: "},
      {"spawn scenes/KRV_GamePlay.json", "spawn: scenes/KRV_GamePlay.json"},
      {"spawn scenes/gameplay/EnemyBody.json at 1 2", "usage: spawn TEMPLATE"},
      {"spawn scenes/gameplay/EnemyBody.json yaw left", "expected a number for the yaw"},
      {"spawn scenes/gameplay/EnemyBody.json at nan 0 0", "spawn: X must be a finite number"},
      {"spawn scenes/gameplay/EnemyBody.json as A/B", "holds no '/'"},
      {"spawn scenes/gameplay/EnemyBody.json sideways", "usage: spawn TEMPLATE"},
  };
  for (const Case& c : cases) {
    Result r = runScript(std::string(c.line) + "\n");
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << " -> " << r.err;
  }
}
