// The player's settings: what a restart brings back, what an odd stored value reads as, and
// that each one is in force where it acts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/TouchLookArea.h"
#include "game/settings/Settings.h"

namespace {

using engine::audio::AudioGroup;
using game::Setting;
using game::Settings;

// One run of the game: it takes ownership of the store and builds an engine on it. Destroying the
// GameRun ends the run, which is how the tests restart the game.
struct GameRun {
  explicit GameRun(std::unique_ptr<engine::Store> store) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.store = std::move(store);
    e = std::make_unique<engine::Engine>(std::move(cfg));
  }
  Settings& settings() { return Settings::of(*e); }
  float group(AudioGroup g) { return e->service<engine::audio::Audio>().groupVolume(g); }
  std::unique_ptr<engine::Engine> e;
};

struct Chosen {
  Setting setting;
  int value;
};
// Every setting away from its default.
constexpr Chosen kChosen[] = {{Setting::MusicVolume, 30},    {Setting::EffectsVolume, 60}, {Setting::TouchLookSpeed, 250},
                              {Setting::MouseLookSpeed, 50}, {Setting::InvertLook, 1},     {Setting::AutoFire, 0},
                              {Setting::QualityLevel, 2}};

// These tests need a store that outlives the engine, so it is a database file in a directory of
// their own.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. The directory is removed
    // before it is made, as an interrupted earlier process with the same id may have left one
    // behind.
    dir = std::filesystem::temp_directory_path() / ("krv-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Each call opens the same file, so a second run finds what the first one wrote.
  GameRun start() { return GameRun(engine::openSqliteStore(dir / "progress.db")); }
  std::filesystem::path dir;
};

TEST_F(SettingsStore, EverySettingComesBackAfterARestartAndIsInForce) {
  float musicMix = 0, effectsMix = 0;
  {
    GameRun first = start();
    // The mix is read before any setting changes and serves as the full volume that the chosen
    // percentages scale.
    musicMix = first.group(AudioGroup::Music);
    effectsMix = first.group(AudioGroup::Effects);
    // The block ends the first run before the second one opens the file, so the values checked
    // later can only have come through the store.
    for (const Chosen& c : kChosen) first.settings().set(c.setting, c.value);
  }
  GameRun again = start();
  for (const Chosen& c : kChosen) EXPECT_EQ(again.settings().get(c.setting), c.value) << Settings::entry(c.setting).key;
  // Settings are whole percentages and act as factors: music at 30 gives 0.3 of the mix, a touch
  // speed of 250 gives 2.5 and a mouse speed of 50 gives 0.5.
  EXPECT_FLOAT_EQ(again.group(AudioGroup::Music), musicMix * 0.3f);
  EXPECT_FLOAT_EQ(again.group(AudioGroup::Effects), effectsMix * 0.6f);
  EXPECT_FLOAT_EQ(engine::TouchLookArea::shared(*again.e).speed, 2.5f);
  EXPECT_FLOAT_EQ(again.e->service<engine::Input>().mouseSpeed(), 0.5f);
  EXPECT_EQ(again.e->device().qualityLevel(), 2);
  EXPECT_TRUE(again.settings().invertLook());
  EXPECT_FALSE(again.settings().autoFire());
}

TEST_F(SettingsStore, ResetPutsEveryDefaultInForceAndInTheStore) {
  {
    GameRun first = start();
    for (const Chosen& c : kChosen) first.settings().set(c.setting, c.value);
    first.settings().reset();
  }
  GameRun again = start();
  for (const Chosen& c : kChosen) {
    const auto& entry = Settings::entry(c.setting);
    EXPECT_EQ(again.settings().get(c.setting), entry.fallback) << entry.key;
    // The fallback of -99 would show up if the key were missing, so this tells a default that was
    // written from one that was merely assumed.
    EXPECT_EQ(again.e->store().getInt(entry.key, -99), entry.fallback) << entry.key;
  }
  EXPECT_FLOAT_EQ(again.e->service<engine::Input>().mouseSpeed(), 1.f);
}

// The cases hold numbers outside the range, such as -1 and 101 for the music volume, and texts in
// place of numbers. For a text case the stored number is not used.
TEST(Settings, AnOddStoredValueReadsAsTheDefaultAndStaysInTheStore) {
  struct Case {
    Setting setting;
    bool text;  // a text where a number belongs
    int stored;
  } cases[] = {
      {Setting::MusicVolume, false, -1},    {Setting::MusicVolume, false, 101}, {Setting::EffectsVolume, true, 0},
      {Setting::TouchLookSpeed, false, 0},  {Setting::MouseLookSpeed, false, 100000},
      {Setting::InvertLook, false, 2},      {Setting::AutoFire, false, -1},     {Setting::AutoFire, true, 0},
      {Setting::QualityLevel, false, -2},   {Setting::QualityLevel, false, 6},
  };
  for (const Case& c : cases) {
    auto store = engine::makeMemoryStore();
    const char* key = Settings::entry(c.setting).key;
    if (c.text)
      store->setText(key, "loud");
    else
      store->setInt(key, c.stored);
    GameRun run(std::move(store));
    EXPECT_EQ(run.settings().get(c.setting), Settings::entry(c.setting).fallback) << key << " " << c.stored;
    if (c.text)
      EXPECT_EQ(run.e->store().getText(key), "loud") << "an odd value is not overwritten by a read";
    else
      EXPECT_EQ(run.e->store().getInt(key), c.stored) << "an odd value is not overwritten by a read";
    int logged = 0;
    // Each line that begins with the key's message adds one. The comparison binds tighter than +=,
    // so its true or false is what gets added. Exactly one line is expected, however often the
    // value is read.
    for (const std::string& line : run.e->log().lines()) logged += line.rfind(std::string("settings: ") + key, 0) == 0;
    EXPECT_EQ(logged, 1) << key;
  }
}

TEST(Settings, AChoiceOutsideTheRangeIsClampedAndAMissingStoreKeepsTheDefaults) {
  GameRun run(engine::makeMemoryStore());
  for (const Chosen& c : kChosen) EXPECT_EQ(run.settings().get(c.setting), Settings::entry(c.setting).fallback);
  for (const std::string& line : run.e->log().lines()) EXPECT_NE(line.rfind("settings:", 0), 0u) << "missing keys are no fault";
  // A value set by the game is pulled to the nearest bound, 500 to 100 and 1 to 25, whereas an odd
  // value found in the store reads as the default.
  run.settings().set(Setting::MusicVolume, 500);
  run.settings().set(Setting::TouchLookSpeed, 1);
  EXPECT_EQ(run.settings().get(Setting::MusicVolume), 100);
  EXPECT_EQ(run.settings().get(Setting::TouchLookSpeed), 25);
  // The clamped value is what gets stored, so the next run does not find an odd one.
  EXPECT_EQ(run.e->store().getInt(Settings::entry(Setting::TouchLookSpeed).key), 25);
}

TEST(Settings, ASliderOnTheMoveIsWrittenOnlyWhenSaved) {
  GameRun run(engine::makeMemoryStore());
  const float mix = run.group(AudioGroup::Music);
  // With false as the last argument the value acts at once but is not stored, so a slider being
  // dragged does not write at every step. save then writes the value in force.
  run.settings().set(Setting::MusicVolume, 40, false);
  EXPECT_FLOAT_EQ(run.group(AudioGroup::Music), mix * 0.4f) << "heard at once";
  EXPECT_FALSE(run.e->store().hasKey(Settings::entry(Setting::MusicVolume).key));
  run.settings().save(Setting::MusicVolume);
  EXPECT_EQ(run.e->store().getInt(Settings::entry(Setting::MusicVolume).key), 40);
}

}  // namespace
