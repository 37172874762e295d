// The mission briefing typewriter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/level/AutoType.h"
#include "tests/game/level/LevelFixture.h"

namespace {

class Briefing : public krv::test::LevelFixture {
 protected:
  game::AutoType* typer = nullptr;
  engine::ui::Text* text = nullptr;
  engine::audio::AudioSource* sound = nullptr;

  /// A briefing panel whose lists hold "police L" and "gangster L" for the ten levels.
  void panel(std::vector<std::string> police = {}, std::vector<std::string> gangster = {}) {
    for (int l = 0; l < 10; ++l) {
      if (police.size() < 10) police.push_back("police " + std::to_string(l));
      if (gangster.size() < 10) gangster.push_back("gangster " + std::to_string(l));
    }
    engine::GameObject* go = make("Briefing");
    typer = go->addComponent<game::AutoType>();
    sound = go->addComponent<engine::audio::AudioSource>();
    sound->playOnAwake = false;
    sound->clip = headShotClip();
    text = make("Text", go)->addComponent<engine::ui::Text>();
    text->text = "left over";
    typer->guiText = text;
    typer->audioS = sound;
    typer->message1 = std::move(police);
    typer->message2 = std::move(gangster);
    live(go);
  }
  /// Runs frames until the text stops growing for half a second; how many letters came with the
  /// typing sound playing.
  int typeOut() {
    int sounded = 0;
    size_t length = text->text.size();
    for (double still = 0; still < 0.5; still += kStep) {
      frames(1);
      if (text->text.size() == length) continue;
      if (sound->isPlaying()) sounded += static_cast<int>(text->text.size() - length);
      still = 0;
      length = text->text.size();
    }
    return sounded;
  }
};

TEST_F(Briefing, EachModeTypesItsListsEntryForItsLevel) {
  struct Case {
    int mode, level;
    const char* briefing;
  };
  // Police modes (1, 3) read the first list, gangster modes (2, 4) the second; a stored level
  // past the last plays the last one's briefing, as the level itself does. No mode chosen plays
  // mode 1, at its own current level (0 here: only mode 0's level 2 was asked for).
  for (Case c : {Case{3, 2, "police 2"}, Case{4, 2, "gangster 2"}, Case{1, 7, "police 7"}, Case{2, 0, "gangster 0"},
                 Case{3, 10, "police 9"}, Case{0, 2, "police 0"}}) {
    fresh();
    choose(c.mode, c.level);
    panel();
    EXPECT_EQ(typer->currentMessage(), c.briefing) << c.mode << "/" << c.level;
    EXPECT_EQ(text->text, "") << c.mode;
    eng().setTimeScale(1);
    EXPECT_EQ(typeOut(), static_cast<int>(std::string(c.briefing).size())) << "a sound with every letter";
    EXPECT_EQ(text->text, c.briefing) << c.mode << "/" << c.level;
  }
}

TEST_F(Briefing, FreezesTimeAndTypesOneLetterWithASoundAtATimeOnceTimeRuns) {
  choose(4, 2);
  panel();
  EXPECT_EQ(eng().time().timeScale, 0.0);
  frames(30);
  EXPECT_EQ(text->text, "");
  typer->TimeSchale1();
  EXPECT_EQ(eng().time().timeScale, 1.0);
  // 0.1 s, then a letter every 0.1 s and a frame: the tenth letter 1.15 s in.
  seconds(1.13);  // 68 frames
  EXPECT_EQ(text->text, "gangster ");
  seconds(0.02);
  EXPECT_EQ(text->text, "gangster 2");
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_EQ(typeOut(), 0);  // nothing more to type
}

TEST_F(Briefing, SoundOffFinishesTheTextAtOnceAndSilently) {
  choose(1, 0);
  panel({"Clear the bank street before the crews regroup."});
  eng().setTimeScale(1);
  seconds(0.6);
  ASSERT_GT(text->text.size(), 2u);
  ASSERT_LT(text->text.size(), 10u);
  typer->sounoff();
  EXPECT_FALSE(sound->isPlaying());
  seconds(0.1 + 2 * kStep);  // the wait under way ends, then the rest comes in one frame
  EXPECT_EQ(text->text, "Clear the bank street before the crews regroup.");
  EXPECT_EQ(typeOut(), 0);
  EXPECT_FALSE(sound->isPlaying());
}

TEST_F(Briefing, AnEmptyBriefingStaysEmptyAndSilent) {
  choose(2, 5);
  panel({}, {"", "", "", "", "", ""});
  eng().setTimeScale(1);
  EXPECT_EQ(typeOut(), 0);
  frames(60);
  EXPECT_EQ(text->text, "");
  EXPECT_FALSE(sound->isPlaying());
}

TEST_F(Briefing, TypingAgainStartsOverInsteadOfDoublingTheLetters) {
  choose(1, 3);
  panel();
  eng().setTimeScale(1);
  seconds(0.5);
  ASSERT_FALSE(text->text.empty());
  typer->crossbutton();
  EXPECT_EQ(text->text, "");
  typeOut();
  EXPECT_EQ(text->text, "police 3");
}

}  // namespace
