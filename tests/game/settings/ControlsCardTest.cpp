// The controls card speaks of the input in hand and gives the game back the speed it had; the
// settings panel's graphics switch goes round every level and back to the device's choice.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/ProgressKeys.h"
#include "game/settings/ControlsCard.h"
#include "game/settings/Settings.h"
#include "game/settings/SettingsPanel.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::InputKind;

// The fixture builds a card with its two text fields wired by hand, as the tests read what the
// card writes there. The engine's object holds the component, so card is a plain pointer to
// something the fixture does not own.
class ControlsCardTest : public krv::test::EngineFixture {
 protected:
  void SetUp() override {
    engine::GameObject* go = eng().createObject("Card");
    go->addComponent<engine::ui::RectTransform>();
    card = go->addComponent<game::ControlsCard>();
    engine::GameObject* t = eng().createObject("Title", &go->transform());
    card->title = t->addComponent<engine::ui::Text>();
    engine::GameObject* i = eng().createObject("Inputs", &go->transform());
    card->inputs = i->addComponent<engine::ui::Text>();
    // The card starts inactive, so an active card in a test can only come from a Show call made
    // there.
    go->setActive(false);
  }
  game::ControlsCard* card = nullptr;
};

// Each case sets the device type and the last input used before Show, because the words are
// checked straight after it. With InputKind::None the device type decides; any other kind wins
// over it, so a desktop that was touched speaks of the touch screen.
TEST_F(ControlsCardTest, ItSpeaksOfTheInputInHand) {
  struct Case {
    engine::DeviceType device;
    InputKind used;
    const char* title;
    const char* firstInput;
  } cases[] = {
      {engine::DeviceType::Handheld, InputKind::None, "CONTROLS: TOUCH SCREEN", "left stick"},
      {engine::DeviceType::Desktop, InputKind::None, "CONTROLS: KEYBOARD AND MOUSE", "W A S D"},
      {engine::DeviceType::Desktop, InputKind::Touch, "CONTROLS: TOUCH SCREEN", "left stick"},
      {engine::DeviceType::Handheld, InputKind::Gamepad, "CONTROLS: GAMEPAD", "left stick"},
      {engine::DeviceType::Handheld, InputKind::KeyboardMouse, "CONTROLS: KEYBOARD AND MOUSE", "W A S D"},
  };
  for (const Case& c : cases) {
    eng().device().setDeviceType(c.device);
    eng().service<engine::Input>().devices().noteUsed(c.used);
    card->Show();
    EXPECT_EQ(card->title->text, c.title);
    // Only the text before the first line break is compared. Without a break, find gives npos and
    // substr returns the whole text.
    EXPECT_EQ(card->inputs->text.substr(0, card->inputs->text.find('\n')), c.firstInput) << c.title;
    card->Close();
  }
  // Touch and gamepad both begin with "left stick", so the first line cannot tell them apart; the
  // whole lists must differ.
  EXPECT_NE(game::ControlsCard::inputLines(InputKind::Gamepad), game::ControlsCard::inputLines(InputKind::Touch));
}

TEST_F(ControlsCardTest, ItHoldsTheGameAndGivesBackTheSpeedItHad) {
  eng().setTimeScale(1);
  card->ShowFirstTime();
  EXPECT_TRUE(card->gameObject().activeSelf());
  EXPECT_EQ(eng().time().timeScale, 0);
  card->Close();
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_EQ(eng().store().getInt(krv::flow::kControlsCardSeen), 1);
  card->ShowFirstTime();
  EXPECT_FALSE(card->gameObject().activeSelf()) << "once put away, not again by itself";

  // The speed to give back is the one found at Show, here 0. A Close that simply set 1 would end
  // the pause under the panel.
  eng().setTimeScale(0);  // opened from the pause panel
  card->Show();
  card->Close();
  EXPECT_EQ(eng().time().timeScale, 0) << "the pause stays";
}

TEST_F(ControlsCardTest, TheGraphicsSwitchGoesRoundEveryLevelAndBackToTheDevicesChoice) {
  engine::GameObject* go = eng().createObject("Settings");
  auto* panel = go->addComponent<game::SettingsPanel>();
  panel->qualityText = eng().createObject("Quality", &go->transform())->addComponent<engine::ui::Text>();
  game::Settings& s = game::Settings::of(eng());
  // The last level's index. With three levels top is 2: the presses give 0, 1 and 2, and the
  // fourth returns to automatic.
  const int top = static_cast<int>(eng().device().qualityLevels().size()) - 1;
  ASSERT_EQ(s.get(game::Setting::QualityLevel), game::Settings::kAutomaticQuality);
  for (int level = 0; level <= top; ++level) {
    panel->NextQuality();
    EXPECT_EQ(s.get(game::Setting::QualityLevel), level);
    EXPECT_EQ(eng().device().qualityLevel(), level) << "in force at once";
    // rfind with start 0 can match only at the very beginning, so this checks the prefix and
    // leaves the level's name free.
    EXPECT_EQ(panel->qualityText->text.rfind("GRAPHICS: ", 0), 0u);
  }
  panel->NextQuality();
  EXPECT_EQ(s.get(game::Setting::QualityLevel), game::Settings::kAutomaticQuality);
  EXPECT_EQ(eng().device().qualityLevel(), s.automaticQuality());
  EXPECT_EQ(panel->qualityText->text.rfind("GRAPHICS: AUTO (", 0), 0u);
}

}  // namespace
