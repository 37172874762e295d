// The back key: a press goes to the topmost open panel that listens to it and taps its button.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ads/AdNetwork.h"
#include "engine/ads/AdsSdk.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/menus/BackKey.h"
#include "game/menus/PanelSwitch.h"
#include "tests/support/EngineFixture.h"

using engine::GameObject;
using game::BackKey;

namespace {

class BackKeyTest : public krv::test::EngineFixture {
 protected:
  engine::Input& in() { return eng().service<engine::Input>(); }

  /// A panel with a PanelSwitch; its BackKey's button runs `op` ("Hide" closes it) on `target`
  /// (itself when null). No `op`: a BackKey without a button.
  GameObject* panel(const std::string& name, GameObject* parent, const char* op = "Hide",
                    std::vector<std::string> inputs = {"Go Back"}, GameObject* target = nullptr, bool active = true) {
    GameObject* p = eng().createObject(name, parent ? &parent->transform() : nullptr);
    p->addComponent<game::PanelSwitch>();
    auto* key = p->addComponent<BackKey>();
    key->inputs = std::move(inputs);
    if (op) {
      auto* b = eng().createObject("Close", &p->transform())->addComponent<engine::ui::Button>();
      b->onClick.push_back({target ? target : p, "PanelSwitch", op, {}});
      key->button = b;
    }
    p->setActive(active);
    return p;
  }
  /// One press and release of a virtual input, as a script would make it.
  void press(const char* name) {
    in().setScriptButton(name, true);
    frames(1);
    in().setScriptButton(name, false);
    frames(1);
  }
};

TEST_F(BackKeyTest, EachPressClosesTheTopmostOpenPanel) {
  GameObject* a = panel("A", nullptr);
  GameObject* b = panel("B", nullptr);
  GameObject* d = panel("D", b);  // inside B: drawn over it
  GameObject* c = panel("C", nullptr, "Hide", {"Go Back"}, nullptr, false);
  frames(1);
  press("Go Back");
  EXPECT_FALSE(d->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  press("Go Back");
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(a->activeSelf());
  press("Go Back");
  EXPECT_FALSE(a->activeSelf());
  press("Go Back");  // nothing open: nothing happens
  c->setActive(true);
  press("Go Back");
  EXPECT_FALSE(c->activeSelf());
  EXPECT_FALSE(d->activeSelf()) << "only the topmost one takes a press";
}

TEST_F(BackKeyTest, AListenerWithoutAButtonTakesThePressAndNothingBelowCloses) {
  GameObject* a = panel("A", nullptr);
  GameObject* curtain = panel("Loading", nullptr, nullptr);
  frames(1);
  press("Go Back");
  EXPECT_TRUE(a->activeSelf());
  curtain->setActive(false);
  press("Go Back");
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(BackKeyTest, AFullScreenAdTakesThePressLikeATap) {
  GameObject* a = panel("A", nullptr);
  auto& sdk = eng().service<engine::ads::AdsSdk>();
  auto& net = eng().service<engine::ads::AdNetwork>();
  net.setLatency(0);
  net.setAutoClose(false);
  sdk.initialize();
  sdk.loadInterstitial("unit");
  frames(2);
  sdk.showInterstitial("unit");
  frames(1);
  ASSERT_NE(net.showing(), nullptr);
  press("Go Back");
  EXPECT_TRUE(a->activeSelf());
  net.close();
  frames(1);
  press("Go Back");
  EXPECT_FALSE(a->activeSelf());
}

TEST_F(BackKeyTest, AHigherCanvasIsOnTopWhateverItsPlaceInTheScene) {
  GameObject* high = eng().createObject("High");
  high->addComponent<engine::ui::RectTransform>();
  high->addComponent<engine::ui::Canvas>()->sortingOrder = 2;
  GameObject* top = panel("Popup", high);
  top->addComponent<engine::ui::RectTransform>();
  GameObject* later = panel("Later", nullptr);
  frames(1);
  press("Go Back");
  EXPECT_FALSE(top->activeSelf());
  EXPECT_TRUE(later->activeSelf());
}

// The level's HUD opens its pause panel on "Pause" only (a pad's B crouches there); the pause
// panel closes on either. The shipped bindings give Escape to both, B and Back to "Go Back".
TEST_F(BackKeyTest, ShippedKeysReachTheListenersOfTheirInputs) {
  GameObject* hud = panel("Hud", nullptr, nullptr, {"Pause"});
  GameObject* pause = panel("Pause", hud, "Hide", {"Pause", "Go Back"}, nullptr, false);
  auto* pauseButton = eng().createObject("PauseButton", &hud->transform())->addComponent<engine::ui::Button>();
  pauseButton->onClick.push_back({pause, "PanelSwitch", "Show", {}});
  hud->getComponent<BackKey>()->button = pauseButton;
  frames(1);
  engine::InputDevices& dev = in().devices();
  dev.setPadConnected(true);
  struct Case {
    const char* what;
    std::function<void(bool)> hold;
    bool opens;   // from play: the pause panel opens
    bool closes;  // from the pause panel: it closes
  } cases[] = {
      {"Escape", [&](bool on) { dev.setKey(engine::Key::Escape, on); }, true, true},
      {"P", [&](bool on) { dev.setKey(engine::Key::P, on); }, true, true},
      {"pad Start", [&](bool on) { dev.setPadButton(engine::PadButton::Start, on); }, true, true},
      {"pad B", [&](bool on) { dev.setPadButton(engine::PadButton::B, on); }, false, true},
      {"pad Back", [&](bool on) { dev.setPadButton(engine::PadButton::Back, on); }, false, true},
      {"S, walking backwards", [&](bool on) { dev.setKey(engine::Key::S, on); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool open : {false, true}) {
      pause->setActive(open);
      frames(1);
      c.hold(true);
      frames(1);
      c.hold(false);
      frames(1);
      EXPECT_EQ(pause->activeSelf(), open ? !c.closes : c.opens);
    }
  }
}

}  // namespace
