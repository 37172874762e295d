/*
 * Feeds simulator script lines to the real command table and reads the outcome back through the
 * simulator's queries. A line is split into words, its first word picks the command, and the
 * command acts on a context built over the fixture's engine. Presses and moves show in the input
 * record after a frame, so the tests step one between a command and its query. A refused line
 * arrives as a ScriptError, whose text is compared.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/input/Input.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchJoystick.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "host/sim/SimCommands.h"
#include "host/sim/SimQuery.h"
#include "host/sim/SimRunner.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiPlace.h"

using engine::Json;
using engine::Vec2;

class InputCommandsTest : public krv::test::EngineFixture {
 protected:
  // Members are built in the order they are declared, so out has to stay above ctx, which is given
  // it here. The lambda lets a command step the fixture's own frames.
  InputCommandsTest() : ctx{eng(), out, 0, kStep, [this] { frames(1); }} {}

  // An ASSERT here leaves only this helper, not the test that called it. A ScriptError from the
  // command passes through to the caller, which the test of bad lines relies on.
  void run(const std::string& line) {
    host::sim::Args words = host::sim::splitWords(line);
    const host::sim::CommandFn* fn = host::sim::findCommand(words.at(0));
    ASSERT_NE(fn, nullptr) << words[0];
    (*fn)(ctx, words);
  }
  Json query(const std::string& q) { return host::sim::evalQuery(ctx, q); }

  std::ostringstream out;
  host::sim::SimContext ctx;
};

TEST_F(InputCommandsTest, TouchCommandsDriveTheOnScreenControls) {
  eng().service<engine::Input>().configure(Json::parse(R"({"inputs": [
      {"name": "Joystick Move X", "axis": "touch:Move X"}, {"name": "Joystick Move Y", "axis": "touch:Move Y"},
      {"name": "Fire", "positive": ["touch:Fire"]}]})"));
  // The screen and the reference resolution are both 1000 by 1000, so one canvas unit is one pixel
  // and the touch position 0.2 falls on unit 200.
  eng().sharedValues<engine::ui::Canvas::Shared>().screenSize = {1000, 1000};
  auto* hud = eng().createObject("HUD");
  hud->addComponent<engine::ui::RectTransform>();
  auto* canvas = hud->addComponent<engine::ui::Canvas>();
  canvas->referenceResolution = {1000, 1000};
  auto place = [&](const char* name, Vec2 centre) { return krv::test::placeRect(eng(), name, *hud, centre, {200, 200}); };
  place("Stick", {200, 200})->addComponent<engine::TouchJoystick>();
  place("Fire", {800, 200})->addComponent<engine::TouchButton>()->control = "Fire";

  run("touch down 1 0.2 0.2");
  run("touch move 1 0.25 0.15");  // 50 units right and down of the centre, radius 100
  // A second finger goes down while the first still holds the stick, so the two controls have to
  // follow their own fingers.
  run("touch down 2 0.8 0.2");
  frames(1);
  // The finger moved from 200 to 250 across and from 200 to 150 up; 50 over the radius of 100
  // gives 0.5, and downwards is negative.
  EXPECT_NEAR(query("input.axis.Joystick Move X").get<double>(), 0.5, 1e-4);
  EXPECT_NEAR(query("input.axis.Joystick Move Y").get<double>(), -0.5, 1e-4);
  EXPECT_EQ(query("input.Fire.down"), true);
  run("touch up 1");
  frames(1);
  // Lifting finger 1 centres the stick again but must leave Fire to finger 2.
  EXPECT_EQ(query("input.axis.Joystick Move X"), 0.0);
  EXPECT_EQ(query("input.Fire"), true);
  run("touch up 2");
  frames(1);
  EXPECT_EQ(query("input.Fire.up"), true);
}

TEST_F(InputCommandsTest, ATapTakesAFingerThatIsNotDown) {
  eng().service<engine::Input>().configure(Json::parse(R"({"inputs": [{"name": "Fire", "positive": ["touch:Fire"]}]})"));
  auto* hud = eng().createObject("HUD");
  hud->addComponent<engine::ui::RectTransform>();
  hud->addComponent<engine::ui::Canvas>();
  auto* fire = eng().createObject("Fire", &hud->transform());
  fire->addComponent<engine::ui::RectTransform>()->sizeDelta = {400, 400};
  fire->addComponent<engine::TouchButton>()->control = "Fire";
  run("touch down 0 0.5 0.5");
  run("touch down 1 0.5 0.5");
  // Fingers 0 and 1 are both in use, so the tap needs another id. Borrowing one of them would lift
  // it when the tap ends.
  run("tap 0.1 0.1");
  frames(1);
  EXPECT_EQ(query("input.Fire"), true);
  run("touch up 0");
  frames(1);
  EXPECT_EQ(query("input.Fire"), true) << "finger 1 still holds it: the tap did not take it";
  run("touch up 1");
  frames(1);
  EXPECT_EQ(query("input.Fire"), false);
}

// Only a part of each message is compared, enough to tell wrong usage from a bad number, a
// coordinate out of range or a finger in the wrong state.
TEST_F(InputCommandsTest, BadLinesAreRefusedWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"input", "input: expected"},
      {"input press Fire", "input: expected"},
      {"input down", "input: expected"},
      {"input down Fire now", "input: expected"},
      {"input axis Vertical", "input: expected"},
      {"input axis Vertical fast", "expected a number for input axis"},
      {"input axis Vertical nan", "expected a finite number"},
      {"touch down 1 0.5", "touch: expected"},
      {"touch down 1 1.5 0.5", "X is a normalised screen coordinate, 0..1 from the bottom-left"},
      {"touch down 1 0.5 -0.1", "Y is a normalised screen coordinate"},
      {"touch down x 0.5 0.5", "expected a number for the touch id"},
      {"touch down 1.5 0.5 0.5", "the id must be a whole number"},
      {"touch move 7 0.5 0.5", "finger 7 is not down"},
      {"touch up 7", "finger 7 is not down"},
      {"touch tap 1", "touch: expected"},
      {"touch up 3 0.5", "touch: expected"},
      {"tap 0.5", "tap: expected"},
      {"tap 0.5 0.5 0.5", "tap: expected"},
      {"tap 2 0.5", "tap: X is a normalised screen coordinate"},
  };
  for (const Case& c : cases) {
    try {
      run(c.line);
      // Reached only when run returned without throwing, which means that the bad line was
      // accepted.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const host::sim::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.line << " -> " << e.what();
    }
  }
  // The refusal here depends on state, not on wording: the same kind of line is good once and bad
  // while finger 3 is still down.
  run("touch down 3 0.5 0.5");
  try {
    run("touch down 3 0.1 0.1");
    ADD_FAILURE() << "a finger went down twice";
  } catch (const host::sim::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("finger 3 is already down"), std::string::npos) << e.what();
  }
}
