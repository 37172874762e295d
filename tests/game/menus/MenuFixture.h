#pragma once
// A fresh engine for one menu screen built in code: objects are made detached under one
// root, fields are assigned, then the root goes live as a loaded scene would. Scene loads
// are recorded instead of performed; the real ads manager runs over the simulated network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"
#include "tests/support/EngineFixture.h"

namespace krv::test {

class MenuFixture : public EngineFixture {
 protected:
  MenuFixture() { prepare(); }

  /// A new engine run, for table rows that each need a fresh store and fresh class-wide values.
  void restart() {
    engine_.reset();
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    cfg.seed = 7;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    prepare();
  }

  engine::Store& store() { return eng().store(); }
  engine::ads::AdNetwork& net() { return eng().service<engine::ads::AdNetwork>(); }

  /// A detached object under `parent` (the screen's root when null).
  engine::GameObject* obj(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
    if (!parent && !root_) root_ = eng().createDetached("Screen");
    engine::GameObject* go = eng().createDetached(name, &(parent ? parent : root_)->transform());
    go->setActive(active);
    return go;
  }
  engine::ui::Text* text(const std::string& name, engine::GameObject* parent = nullptr) {
    return obj(name, parent)->addComponent<engine::ui::Text>();
  }
  engine::GameObject* root() {
    if (!root_) root_ = eng().createDetached("Screen");
    return root_;
  }
  /// Puts the screen live (created, becomes active) and runs one frame (starts).
  void goLive() {
    eng().goLive(*root());
    frames(1);
  }

  /// Calls a public operation by the name a button binds, as a tap on that button would.
  void press(engine::Component& c, const std::string& operation) {
    ASSERT_TRUE(eng().callOperation(c, operation)) << "no public operation " << operation;
  }
  void press(engine::Component& c, const std::string& operation, int argument) {
    engine::OpArg arg;
    arg.kind = engine::ArgKind::Int;
    arg.intValue = argument;
    ASSERT_TRUE(eng().callOperation(c, operation, arg)) << "no public operation " << operation;
  }

  /// Destroys the screen (as leaving its scene would); the next obj() starts a new one.
  void dropScreen() {
    if (root_) eng().destroy(root_);
    frames(1);
    root_ = nullptr;
  }

  /// The ads manager with a rewarded video and an interstitial waiting; no app-open ad in the way.
  void startAds() {
    net().setLatency(0);
    net().setAutoClose(false);
    net().setFill(engine::ads::AdFormat::AppOpen, false);
    eng().createObject("AdsManager")->addComponent<game::AdsManagerApplovin>();
    frames(2);
    ASSERT_TRUE(net().anyReady(engine::ads::AdFormat::Rewarded));
    ASSERT_TRUE(net().anyReady(engine::ads::AdFormat::Interstitial));
  }
  bool showing(engine::ads::AdFormat format) {
    const auto* s = net().showing();
    return s && s->format == format;
  }
  /// The viewer watches the rewarded video on screen to its end; the reward arrives in the next frame.
  void watchRewardedVideo() {
    ASSERT_TRUE(showing(engine::ads::AdFormat::Rewarded)) << "no rewarded video on screen";
    net().complete();
    frames(2);  // reward delivered, and the next video loaded
  }

  std::vector<std::string> loads;  ///< scenes requested, in order

 private:
  void prepare() {
    root_ = nullptr;
    loads.clear();
    eng().setSceneLoader([this](engine::Engine&, const engine::SceneRequest& r) { loads.push_back(r.name); });
  }
  engine::GameObject* root_ = nullptr;
};

}  // namespace krv::test
