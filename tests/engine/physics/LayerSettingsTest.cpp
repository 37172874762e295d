/*
 * Checks how layer names and non-colliding layer pairs are read from a JSON settings file. Each
 * test writes its text into a temporary content folder, starts an engine on it and asks the
 * physics world's layer matrix for the result. The helper owns both folder and engine and touches
 * the matrix in its constructor, so load messages are already in the log when a test looks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

/// An engine whose content folder holds only settings/physics.json with `text` (none when empty).
struct SettingsEngine {
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> engine;
  explicit SettingsEngine(const std::string& text) {
    // The object's address and the test's name keep the folders of helpers that are alive together
    // apart.
    dir = std::filesystem::temp_directory_path() /
          ("krv-physics-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "settings");
    if (!text.empty()) std::ofstream(dir / "settings" / "physics.json") << text;
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.contentDir = dir;
    engine = std::make_unique<engine::Engine>(std::move(cfg));
    layers();  // the world reads its settings when it is first used
  }
  ~SettingsEngine() {
    // The engine goes first, so that it is no longer using the folder when that is deleted.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  engine::LayerMatrix& layers() { return engine->service<engine::PhysicsWorld>().layers(); }
  bool logged(const std::string& part) {
    for (auto& l : engine->log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST(LayerSettings, NamesAndIgnoredPairsComeFromTheSettingsFile) {
  SettingsEngine s(R"({"layers": ["Default", "", "", "", "Water", "", "", "", "Player", "Enemy"],
                      "ignoreLayerCollisions": [["Player", "Water"], [9, 9]]})");
  // A layer's number is its place in the list, blanks included: Water is 4, Player 8, Enemy 9. A
  // pair may give names or numbers.
  auto& l = s.layers();
  EXPECT_EQ(l.name(8), "Player");
  EXPECT_EQ(l.layer("Enemy"), 9);
  EXPECT_EQ(l.layer("Nope"), -1);
  // An unknown name adds no bit to the mask instead of spoiling the rest.
  EXPECT_EQ(l.mask({"Default", "Enemy", "Nope"}), (1u << 0) | (1u << 9));
  struct Case {
    int a, b;
    bool collide;
  };
  for (Case c : {Case{8, 4, false}, Case{4, 8, false}, Case{9, 9, false}, Case{8, 9, true}, Case{0, 31, true},
                 Case{8, 8, true}}) {
    EXPECT_EQ(s.layers().collide(c.a, c.b), c.collide) << c.a << "/" << c.b;
  }
  // Bit 9 stays set: Enemy ignores itself, not Player.
  EXPECT_EQ(l.collisionMask(8), ~(1u << 4));
}

TEST(LayerSettings, MissingFileMeansEveryLayerCollides) {
  SettingsEngine s("");
  for (int a = 0; a < 32; ++a) EXPECT_EQ(s.layers().collisionMask(a), engine::kAllLayers) << a;
  // Numbers outside 0 to 31 collide with nothing, even when no pair is ignored.
  EXPECT_FALSE(s.layers().collide(-1, 0));
  EXPECT_FALSE(s.layers().collide(0, 32));
}

TEST(LayerSettings, BadEntriesAreLoggedAndSkippedTheRestStands) {
  struct Case {
    const char* json;
    const char* logged;
  };
  for (Case c : {Case{R"({"layers": ["A", "B"], "ignoreLayerCollisions": [["A", "Z"], [0, 40], "x", ["A", "B"]]})",
                      "does not name two layers"},
                 Case{R"({"layers": "A", "ignoreLayerCollisions": [[0, 1]]})", "must be a list of names"},
                 Case{R"({"ignoreLayerCollisions": {"A": "B"}})", "must be a list of layer pairs"},
                 Case{"{not json", "settings"}}) {
    SettingsEngine s(c.json);
    EXPECT_TRUE(s.logged(c.logged)) << c.json;
    EXPECT_TRUE(s.layers().collide(0, 2)) << c.json;
  }
  SettingsEngine s(R"({"layers": ["A", "B"], "ignoreLayerCollisions": [["A", "Z"], ["A", "B"]]})");
  EXPECT_FALSE(s.layers().collide(0, 1));  // the good pair after a bad one still applies
}
