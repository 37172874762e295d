/*
 * Tests what a button click runs, first with bindings built in code and then with bindings read
 * from scene JSON. Probe components append a line to one shared list whenever an operation reaches
 * them, so a case compares that list with the calls it expects, in order. Bindings that cannot run
 * show up in the engine log instead, where errorNaming() looks for them. The list outlives a
 * single test, so both fixtures clear it before a case starts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/SceneError.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClickSound.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/assets/ContentDir.h"
#include "tests/support/EngineFixture.h"

using engine::ArgKind;
using engine::GameObject;
using engine::OpArg;
using engine::ui::Button;
using engine::ui::ButtonBinding;
using Strings = std::vector<std::string>;

namespace {

// One list serves every probe, including those made by copying or by the scene loader, which a
// test has no pointer to. The object's name at the start of each entry tells the probes apart.
Strings& calls() {
  static Strings c;
  return c;
}

/// Notes every call it gets, by object name.
class UiProbe : public engine::Component {
  KRV_COMPONENT(UiProbe)
 public:
  engine::Ref<Button> button;  ///< clicked again by Again
  void hit() { calls().push_back(gameObject().name() + ".hit"); }
  void add(int n) { calls().push_back(gameObject().name() + ".add " + std::to_string(n)); }
  void say(std::string t) { calls().push_back(gameObject().name() + ".say " + t); }
  void again() {
    // Noted before the nested click, so a button that did run its bindings again would leave a
    // second entry.
    calls().push_back(gameObject().name() + ".again");
    if (button) button->click();
  }
  // Lets a case show that an exception thrown by one binding is logged and does not stop the
  // bindings after it.
  void fail() { throw std::runtime_error("no coins"); }
  void secret() { calls().push_back(gameObject().name() + ".secret"); }
};
KRV_REGISTER(UiProbe, engine::Component)
void UiProbe::reflect(engine::TypeBuilder<UiProbe>& t) {
  // The strings given here are the names bindings use, not the C++ method names. Secret is
  // registered as private, and a button that tries to call it gets an error instead of a call.
  t.field("button", &UiProbe::button)
      .op("Hit", &UiProbe::hit)
      .op("Add", &UiProbe::add)
      .op("Say", &UiProbe::say)
      .op("Again", &UiProbe::again)
      .op("Fail", &UiProbe::fail)
      .privateOp("Secret", &UiProbe::secret);
}

/// A second component with an operation of the same name.
class UiOtherProbe : public engine::Component {
  KRV_COMPONENT(UiOtherProbe)
 public:
  void hit() { calls().push_back(gameObject().name() + ".other"); }
};
KRV_REGISTER(UiOtherProbe, engine::Component)
void UiOtherProbe::reflect(engine::TypeBuilder<UiOtherProbe>& t) { t.op("Hit", &UiOtherProbe::hit); }

// Leaving out the component lets the button choose among the target's components, and leaving out
// the argument passes a default OpArg.
ButtonBinding bind(GameObject* target, std::string op, OpArg arg = {}, std::string component = {}) {
  ButtonBinding b;
  b.target = target;
  b.operation = std::move(op);
  b.argument = std::move(arg);
  b.component = std::move(component);
  return b;
}
// The initialisers follow the member order of OpArg: kind, integer, text. The member that does not
// match the kind stays at zero or empty.
OpArg intArg(int v) { return {ArgKind::Int, v, {}}; }
OpArg textArg(std::string t) { return {ArgKind::Text, 0, std::move(t)}; }

}  // namespace

// Sets up one button, Play, under a canvas, and two probe objects, A and B, outside it. The
// button's path is therefore /Canvas/Play, which the log checks look for, and switching the canvas
// off tests an inactive ancestor.
class ButtonClick : public krv::test::EngineFixture {
 protected:
  ButtonClick() {
    calls().clear();
    canvas = eng().createObject("Canvas");
    canvas->addComponent<engine::ui::Canvas>();
    auto* go = eng().createObject("Play", &canvas->transform());
    go->addComponent<engine::ui::RectTransform>();
    button = go->addComponent<Button>();
    a = eng().createObject("A");
    a->addComponent<UiProbe>();
    b = eng().createObject("B");
    b->addComponent<UiProbe>();
  }
  /// A log line that names all of `parts`.
  bool errorNaming(const Strings& parts) const {
    for (const std::string& l : engine_->log().lines()) {
      // With a start position of 0, rfind can match only at the beginning of the line, which makes
      // this a prefix test.
      if (l.rfind("error: ", 0) != 0) continue;
      // Every part has to be in the same line; parts spread over two log lines do not count as a
      // match.
      bool all = true;
      for (const std::string& p : parts) all = all && l.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

 public:  // reached by the cases' lambdas
  GameObject* canvas;
  Button* button;
  GameObject* a;
  GameObject* b;
};

TEST_F(ButtonClick, RunsItsBindingsInOrderWithTheirArguments) {
  // B is bound twice with A in between, so grouping the calls by target would give a different
  // list from the one expected.
  button->onClick = {bind(a, "Say", textArg("go")), bind(b, "Add", intArg(3)), bind(a, "Hit"), bind(b, "Add", intArg(-7))};
  EXPECT_TRUE(button->click());
  EXPECT_EQ(calls(), (Strings{"A.say go", "B.add 3", "A.hit", "B.add -7"}));
}

TEST_F(ButtonClick, DoesNothingUnlessActiveEnabledAndInteractable) {
  struct Case {
    const char* name;
    std::function<void(ButtonClick&)> spoil;
  } cases[] = {
      {"its object is inactive", [](ButtonClick& f) { f.button->gameObject().setActive(false); }},
      {"its canvas is inactive", [](ButtonClick& f) { f.canvas->setActive(false); }},
      {"it is not interactable", [](ButtonClick& f) { f.button->interactable = false; }},
      {"the component is disabled", [](ButtonClick& f) { f.button->setEnabled(false); }},
  };
  // All cases share one button, so each must undo its change before the next. The click after the
  // repair also proves that the refusal came from the spoiled setting and not from a broken
  // binding.
  for (const Case& c : cases) {
    calls().clear();
    button->onClick = {bind(a, "Hit")};
    c.spoil(*this);
    EXPECT_FALSE(button->click()) << c.name;
    EXPECT_TRUE(calls().empty()) << c.name;
    // Put it back for the next case, and show that the same button then works.
    button->gameObject().setActive(true);
    canvas->setActive(true);
    button->interactable = true;
    button->setEnabled(true);
    EXPECT_TRUE(button->click()) << c.name;
    EXPECT_EQ(calls(), (Strings{"A.hit"})) << c.name;
  }
}

// A ClickSound on the canvas gives every button under it its click, played once per tap that
// runs; a tap that does nothing is silent.
TEST_F(ButtonClick, AClickSoundAboveTheButtonPlaysOncePerClick) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->channels = 1;
  clip->rate = 100;
  // Ten samples at a rate of 100 make a clip of 0.1 s. No frame is stepped in this test, so the
  // sound is still playing at each count.
  clip->samples.assign(10, 0);
  auto* sound = canvas->addComponent<engine::ui::ClickSound>();
  sound->clip = clip;
  // The test never adds an AudioSource itself; adding the ClickSound has to bring one along on the
  // same object.
  const engine::audio::AudioSource* source = canvas->getComponent<engine::audio::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->group, engine::audio::AudioGroup::Interface);
  button->onClick = {bind(a, "Hit")};
  EXPECT_TRUE(button->click());
  EXPECT_EQ(source->oneShotsPlaying(), 1u);
  button->interactable = false;
  EXPECT_FALSE(button->click());
  // Still one, the sound of the first click: the refused click added none.
  EXPECT_EQ(source->oneShotsPlaying(), 1u);
  // Buttons elsewhere have no click.
  auto* loose = eng().createObject("Loose")->addComponent<Button>();
  // This button has no parent, so the search upwards finds no ClickSound and gives null.
  EXPECT_EQ(engine::ui::ClickSound::above(loose->gameObject()), nullptr);
}

TEST_F(ButtonClick, ABindingThatCannotRunIsLoggedAndTheOthersStillRun) {
  GameObject* gone = eng().createObject("Gone");
  gone->addComponent<UiProbe>();
  // Ten bindings, of which seven must fail, each for its own reason. The good ones stand first and
  // last, so a click that stopped at the first failure would miss both calls on B.
  button->onClick = {bind(a, "Hit"),
                     bind(a, "Nope"),
                     bind(a, "Hit", {}, "NoSuchType"),
                     bind(a, "Hit", {}, "UiOtherProbe"),
                     bind(gone, "Hit"),
                     bind(a, "Add", textArg("three")),
                     bind(a, "Secret"),
                     bind(a, "Fail"),
                     bind(b, "Hit"),
                     bind(b, "Add", intArg(1))};
  // Destroyed only after the binding was made, so the button is left with a target that has gone.
  // The frame that follows gives the engine the chance to carry the destruction out.
  eng().destroy(gone);
  frames(1);
  // The click counts as done although seven of its bindings fail, since the return value tells
  // whether the button was in a state to run them.
  ASSERT_TRUE(button->click());
  EXPECT_EQ(calls(), (Strings{"A.hit", "B.hit", "B.add 1"}));
  const Strings expected[] = {{"/Canvas/Play", "/A", "Nope"},
                              {"/Canvas/Play", "/A", "NoSuchType", "no component type"},
                              {"/Canvas/Play", "/A", "UiOtherProbe", "has no UiOtherProbe"},
                              {"/Canvas/Play", "<no target>", "Hit", "missing"},
                              {"/Canvas/Play", "/A", "Add", "takes an integer argument"},
                              {"/Canvas/Play", "/A", "Secret"},
                              {"/Canvas/Play", "/A", "Fail", "no coins"}};
  // The third part serves as the failure label, so each list above needs at least three entries.
  for (const Strings& parts : expected) EXPECT_TRUE(errorNaming(parts)) << parts[2];
}

TEST_F(ButtonClick, TheComponentNamePicksWhichComponentIsCalled) {
  GameObject* both = eng().createObject("Both");
  // The order of these two matters: with no component named, the first one that has the operation
  // is called, and that has to be UiOtherProbe for the first case to hold.
  both->addComponent<UiOtherProbe>();
  both->addComponent<UiProbe>();
  const struct {
    const char* component;
    const char* expected;
  } cases[] = {{"", "Both.other"}, {"UiOtherProbe", "Both.other"}, {"UiProbe", "Both.hit"}};
  for (const auto& c : cases) {
    calls().clear();
    button->onClick = {bind(both, "Hit", {}, c.component)};
    button->click();
    EXPECT_EQ(calls(), (Strings{c.expected})) << "component \"" << c.component << "\"";
  }
}

TEST_F(ButtonClick, ABindingThatClicksTheSameButtonAgainDoesNotRecurse) {
  // Closes the loop: the button's first binding calls Again, which clicks the same button while
  // its bindings are still running.
  a->getComponent<UiProbe>()->button = button;
  button->onClick = {bind(a, "Again"), bind(b, "Hit")};
  EXPECT_TRUE(button->click());
  // One entry for A shows that the inner click ran nothing, and the entry for B shows that the
  // outer run carried on after it.
  EXPECT_EQ(calls(), (Strings{"A.again", "B.hit"}));
  EXPECT_TRUE(errorNaming({"/Canvas/Play", "clicked again"}));
  // The second round checks that the mark for a running click is taken back afterwards; if it
  // stayed set, this click would be refused.
  calls().clear();
  EXPECT_TRUE(button->click()) << "the button works again after its bindings ran";
  EXPECT_EQ(calls(), (Strings{"A.again", "B.hit"}));
}

TEST_F(ButtonClick, ACopiedButtonCallsIntoItsOwnCopy) {
  // Icon is a child of the button and so is copied with it, while A lies outside the copied tree.
  GameObject* icon = eng().createObject("Icon", &button->transform());
  icon->addComponent<UiProbe>();
  button->onClick = {bind(icon, "Hit"), bind(a, "Hit")};
  GameObject* copy = eng().instantiate(button->gameObject(), {}, {}, &canvas->transform());
  // The copy's child is renamed so that its entries differ from the original's. child(0) is Icon
  // because it is the button's only child.
  copy->transform().child(0)->gameObject().setName("IconCopy");
  ASSERT_TRUE(copy->getComponent<Button>()->click());
  EXPECT_EQ(calls(), (Strings{"IconCopy.hit", "A.hit"})) << "inside the copy: the copy; outside: the same object";
  calls().clear();
  // Clicking the original afterwards shows that making the copy did not redirect the original's
  // own binding.
  button->click();
  EXPECT_EQ(calls(), (Strings{"Icon.hit", "A.hit"}));
}

// ---- bindings as scene data, through the scene loader -----------------------------------

class ButtonSceneData : public krv::test::ContentFixture {
 protected:
  ButtonSceneData() { calls().clear(); }
  // The argument is raw JSON, put in as the value of the onClick field, so a case can pass
  // something that is not a list. Menu comes after the canvas in the file, so a binding refers to
  // an object further down. Its UiOtherProbe stands before its UiProbe, which decides who gets an
  // unnamed Hit.
  void writeScene(const std::string& onClick) {
    content_.write("build.json", R"({"scenes": ["Menu"]})");
    content_.write("scenes/Menu.json", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Button", "fields": {"onClick": )" +
                                           onClick + R"(}}]}]},
      {"name": "Menu", "components": [{"type": "UiOtherProbe"}, {"type": "UiProbe"}]}]})");
  }
  // An exception from either step passes through to the caller, which the broken-binding cases
  // depend on.
  void load() {
    eng().loadScene("Menu");
    eng().loadPendingScene();
  }
};

TEST_F(ButtonSceneData, BindingsLoadFromTheSceneAndReadBack) {
  writeScene(R"([
      {"target": {"ref": "/Menu"}, "operation": "Add", "argument": 7},
      {"target": {"ref": "/Menu"}, "component": "UiProbe", "operation": "Say", "argument": "go"},
      {"target": {"ref": "/Menu"}, "operation": "Hit"}])");
  load();
  GameObject* play = eng().findPath("/Canvas/Play");
  ASSERT_NE(play, nullptr);
  Button* button = play->getComponent<Button>();
  ASSERT_TRUE(button->click());
  // Add has to skip the first component, UiOtherProbe, which has no such operation, while Hit
  // stops at it and gives Menu.other.
  EXPECT_EQ(calls(), (Strings{"Menu.add 7", "Menu.say go", "Menu.other"}));

  const engine::FieldInfo* f = button->type().findField("onClick");
  ASSERT_NE(f, nullptr);
  // The form read back differs from the one written: the target is a bare path without the ref
  // object, a component left out appears as an empty string, and an argument left out stays out.
  EXPECT_EQ(f->get(button), engine::Json::parse(R"([
      {"target": "/Menu", "component": "", "operation": "Add", "argument": 7},
      {"target": "/Menu", "component": "UiProbe", "operation": "Say", "argument": "go"},
      {"target": "/Menu", "component": "", "operation": "Hit"}])"));
}

TEST_F(ButtonSceneData, ABrokenBindingFailsTheLoadWithTheReason) {
  // Apart from the defect it names, each entry is well formed, so the reason found belongs to that
  // defect. For instance 9999999999 is a whole number but lies above 2147483647, the largest
  // 32-bit int.
  const struct {
    const char* what;
    const char* onClick;
    const char* reason;
  } cases[] = {
      {"not a list", R"({"target": {"ref": "/Menu"}, "operation": "Hit"})", "expected a list"},
      {"entry not an object", R"(["Hit"])", "expected a button binding"},
      {"no operation", R"([{"target": {"ref": "/Menu"}}])", "needs an \"operation\""},
      {"empty operation", R"([{"target": {"ref": "/Menu"}, "operation": ""}])", "needs an \"operation\""},
      {"no target", R"([{"operation": "Hit"}])", "needs a \"target\""},
      {"misspelt key", R"([{"target": {"ref": "/Menu"}, "operation": "Add", "arg": 1}])", "unknown key \"arg\""},
      {"fractional argument", R"([{"target": {"ref": "/Menu"}, "operation": "Add", "argument": 1.5}])", "argument: expected"},
      {"argument too big", R"([{"target": {"ref": "/Menu"}, "operation": "Add", "argument": 9999999999}])",
       "argument: expected"},
      {"component not a name", R"([{"target": {"ref": "/Menu"}, "component": 3, "operation": "Hit"}])", "component:"},
      {"target that does not resolve", R"([{"target": {"ref": "/Nobody"}, "operation": "Hit"}])", "no object at /Nobody"},
  };
  for (const auto& c : cases) {
    writeScene(c.onClick);
    try {
      load();
      // Reached only if the load did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const engine::SceneError& e) {
      // The reason tells what is wrong and the location tells where, and both are checked, since a
      // scene author needs the field's name to find the entry.
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(e.location().find("onClick"), std::string::npos) << c.what << ": " << e.what();
    }
  }
}
