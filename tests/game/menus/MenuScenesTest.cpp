/*
 * Loads the menu scenes and checks that their data fits the code behind them: buttons are bound to
 * operations that exist, shop lists match the catalogue, level buttons carry their own index, and
 * buttons can be tapped on three screen shapes. load brings a scene in, the path helpers find
 * objects in it, and clicks go through the buttons' own bindings. One engine and one store last
 * for a whole test, so loops that load scenes repeatedly must write the store keys they depend on
 * before each load.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "game/menus/Cycle_Selection.h"
#include "game/menus/KRV_GunSelection.h"
#include "game/menus/KRV_MainMenu.h"
#include "game/menus/KR_LevelSelection.h"
#include "game/flow/ProgressKeys.h"
#include "game/menus/vornENV.h"
#include "tests/support/EngineFixture.h"

using engine::GameObject;
using engine::Json;
using engine::ui::Button;

namespace {

// The menu scenes as the game loads them: real scene files, real loader.
class MenuScenesTest : public krv::test::EngineFixture {
 protected:
  // loadScene only makes the request; loadPendingScene carries it out at once, and the frame after
  // it lets components start. A failed assertion here leaves this helper but not the test that
  // called it.
  void load(const char* scene) {
    eng().loadScene(scene);
    eng().loadPendingScene();
    frames(1);
    ASSERT_EQ(eng().sceneName(), scene);
  }
  Json catalogue(const char* name) {
    std::ifstream in(eng().contentDir() / "catalogue" / name);
    return Json::parse(in);
  }
  // A missing path is recorded as a failure but the null is still returned, so a caller that needs
  // the object must check it before use.
  GameObject* at(const char* path) {
    GameObject* go = eng().findPath(path);
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  // Null has two meanings here: the path is missing, which at reports, or the object has no
  // Button, which nothing reports until the caller checks.
  Button* buttonAt(const char* path) {
    GameObject* go = at(path);
    return go ? go->getComponent<Button>() : nullptr;
  }
  /// Every Button of the scene, active or not.
  std::vector<Button*> allButtons() {
    std::vector<Button*> out;
    for (GameObject* root : eng().roots())
      for (Button* b : root->getComponentsInChildren<Button>(true)) out.push_back(b);
    return out;
  }
  // Includes buttons on inactive objects, leaving the caller to filter them. A missing path gives
  // an empty list.
  std::vector<Button*> buttonsUnder(const char* path) {
    GameObject* go = at(path);
    return go ? go->getComponentsInChildren<Button>(true) : std::vector<Button*>{};
  }
};

const char* const kMenuScenes[] = {"KRV_MainMenu", "KRV_GunSelections", "KRV_LevelSelection"};

TEST_F(MenuScenesTest, EveryButtonCallsAnOperationItsTargetHas) {
  for (const char* scene : kMenuScenes) {
    SCOPED_TRACE(scene);
    load(scene);
    std::vector<Button*> buttons = allButtons();
    ASSERT_FALSE(buttons.empty());
    for (Button* b : buttons) {
      // Not fatal, so one run names each button without a binding up to the first binding that
      // cannot be resolved.
      EXPECT_FALSE(b->onClick.empty()) << b->gameObject().path() << " does nothing";
      for (const auto& binding : b->onClick) {
        const std::string where = b->gameObject().path() + " -> " + binding.component + "." + binding.operation;
        ASSERT_TRUE(binding.target) << where;
        // The scene stores component and operation as plain names. Each step resolves one of them,
        // from the type to the component on the target to its operation, and stops the test on
        // null because the next step uses the result.
        const engine::TypeInfo* type = engine::TypeRegistry::instance().find(binding.component);
        ASSERT_NE(type, nullptr) << where;
        engine::Component* c = binding.target->getComponent(*type);
        ASSERT_NE(c, nullptr) << where;
        const engine::OpInfo* op = c->type().findOp(binding.operation);
        ASSERT_NE(op, nullptr) << where;
        EXPECT_TRUE(op->isPublic) << where;
        // The name alone is not enough: the kind of argument stored in the scene must also be the
        // one the operation takes, so an integer bound to an operation without an argument fails.
        EXPECT_EQ(op->arg, binding.argument.kind) << where;
      }
    }
  }
}

TEST_F(MenuScenesTest, ShopsShowTheCataloguePricesAndNames) {
  load("KRV_GunSelections");
  auto* guns = eng().findObjectOfType<game::KRV_GunSelection>();
  ASSERT_NE(guns, nullptr);
  const Json gunList = catalogue("guns.json")["guns"];
  // The lists are parallel, with entry k in each belonging to gun k. Equal sizes must be settled
  // before the loop indexes them all with one counter.
  ASSERT_EQ(guns->GunsPrice.size(), gunList.size());
  ASSERT_LE(gunList.size(), 10u);
  ASSERT_EQ(guns->NameofGun.size(), gunList.size());
  ASSERT_EQ(guns->GunList.size(), gunList.size());
  ASSERT_EQ(guns->Specifications.size(), gunList.size());
  for (size_t k = 0; k < gunList.size(); ++k) {
    EXPECT_EQ(guns->GunsPrice[k], gunList[k]["price"].get<int>()) << k;
    EXPECT_EQ(guns->NameofGun[k], gunList[k]["name"].get<std::string>()) << k;
    // Each model is compared with the first one, so a single model placed under another parent
    // shows up.
    EXPECT_EQ(guns->GunList[k]->parent(), guns->GunList[0]->parent()) << "one model holder";
  }

  // Looked up by path and not by type, because a search by type can miss a component whose panel
  // is not active yet.
  GameObject* vehiclePanel = at("/Canvas/VehiclePanel");
  ASSERT_NE(vehiclePanel, nullptr);
  auto* vehicles = vehiclePanel->getComponent<game::Cycle_Selection>();
  ASSERT_NE(vehicles, nullptr);
  const Json vehicleList = catalogue("vehicles.json")["vehicles"];
  ASSERT_GE(vehicleList.size(), 5u);
  ASSERT_EQ(vehicles->prices.size(), vehicleList.size());
  ASSERT_EQ(vehicles->Cars_Model.size(), vehicleList.size());
  ASSERT_EQ(vehicles->specification.size(), vehicleList.size());
  ASSERT_EQ(vehicles->gunnames.size(), vehicleList.size());
  for (size_t n = 0; n < vehicleList.size(); ++n) {
    EXPECT_EQ(vehicles->prices[n], vehicleList[n]["price"].get<int>()) << n;
    // Vehicle names are held in text objects in the scene, whereas gun names are strings in the
    // component, so the text has to be fetched first.
    auto* plate = vehicles->gunnames[n]->getComponent<engine::ui::Text>();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->text, vehicleList[n]["name"].get<std::string>()) << n;
  }
}

TEST_F(MenuScenesTest, LevelButtonsPassTheirOwnIndexToTheirModesOperation) {
  load("KRV_LevelSelection");
  auto* levels = eng().findObjectOfType<game::KR_LevelSelection>();
  // The search by type finds nothing while the level screen is inactive; the path below still
  // reaches it, so its lists can be read before a mode is chosen.
  ASSERT_EQ(levels, nullptr) << "the level screen waits for a mode";
  GameObject* screen = at("/Canvas/LevelScreen");
  ASSERT_NE(screen, nullptr);
  levels = screen->getComponent<game::KR_LevelSelection>();
  ASSERT_NE(levels, nullptr);
  const std::vector<engine::Ref<GameObject>>* lists[] = {&levels->levels, &levels->level2, &levels->level3,
                                                         &levels->level4};
  const std::vector<engine::Ref<GameObject>>* lockLists[] = {&levels->locks, &levels->lock2, &levels->lock3,
                                                             &levels->lock4};
  // The numbers in these names run one behind the mode: mode 1 uses selectlevel and mode 4 uses
  // selectlevel3.
  const char* ops[] = {"selectlevel", "selectlevel1", "selectlevel2", "selectlevel3"};
  for (int m = 0; m < 4; ++m) {
    ASSERT_EQ(lists[m]->size(), 10u);
    ASSERT_EQ(lockLists[m]->size(), 10u);
    for (int i = 0; i < 10; ++i) {
      GameObject* b = (*lists[m])[static_cast<size_t>(i)].get();
      ASSERT_NE(b, nullptr);
      Button* button = b->getComponent<Button>();
      ASSERT_NE(button, nullptr);
      // Exactly one binding, so a tap cannot also trigger the operation of another mode.
      ASSERT_EQ(button->onClick.size(), 1u);
      EXPECT_EQ(button->onClick[0].operation, ops[m]);
      EXPECT_EQ(button->onClick[0].argument.intValue, i);
      EXPECT_FALSE(button->interactable) << "locked until the set-up reaches it";
      ASSERT_GE(b->childCount(), 2u);
      // The star holder must be the second child with three images, since star objects are found
      // by position.
      EXPECT_EQ(b->childObject(1)->childCount(), 3u) << "three star images";
      EXPECT_TRUE((*lockLists[m])[static_cast<size_t>(i)]->activeSelf());
    }
  }
}

TEST_F(MenuScenesTest, LevelScreenSetsUpAfterTheModeIsChosen) {
  // Written before the load so that the value is there when the screen sets itself up. As the
  // highest open index, 2 must give levels 0, 1 and 2 and leave 3 to 9 locked.
  eng().store().setInt("CLevel2", 2);
  load("KRV_LevelSelection");
  auto* modes = eng().findObjectOfType<game::vornENV>();
  ASSERT_NE(modes, nullptr);
  buttonAt("/Canvas/ModePanel/Mode2")->click();
  // The click activates the level screen; this frame lets it start before its buttons are read.
  frames(1);
  auto* levels = eng().findObjectOfType<game::KR_LevelSelection>();
  ASSERT_NE(levels, nullptr);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(levels->level2[static_cast<size_t>(i)]->getComponent<Button>()->interactable, i <= 2) << i;
  EXPECT_FALSE(levels->levels[0]->getComponent<Button>()->interactable) << "mode 1 untouched";
}

struct Screen {
  // The height times the ratio: 720 * 4 / 3 is 960, 720 * 16 / 9 is 1280 and 720 * 19.5 / 9 is
  // 1560.
  int width;  // pixels at 720 high
  const char* ratio;
};
const Screen kScreens[] = {{960, "4:3"}, {1280, "16:9"}, {1560, "19.5:9"}};

/// Each visible, interactable button lies on the screen and a tap on its centre reaches it.
void expectButtonsReachable(engine::Engine& e, const std::vector<Button*>& buttons, const Screen& s) {
  const engine::Vec2 size{static_cast<float>(s.width), 720.f};
  // Must be set before the corners are read, because the layout depends on the canvas size.
  engine::ui::Canvas::shared(e).screenSize = size;
  int checked = 0;
  for (Button* b : buttons) {
    // Hidden or locked buttons are not meant to take taps, so they are neither measured nor
    // counted.
    if (!b->gameObject().activeInHierarchy() || !b->interactable) continue;
    auto* rt = b->getComponent<engine::ui::RectTransform>();
    ASSERT_NE(rt, nullptr) << b->gameObject().path();
    auto corners = rt->worldCorners();
    const std::string where = b->gameObject().path() + " on " + s.ratio;
    // Corners 0 and 2 are opposite, holding the lowest and highest x and y. Half a pixel of slack
    // keeps rounding at the screen's edge from failing the check.
    EXPECT_GE(corners[0].x, -0.5f) << where;
    EXPECT_GE(corners[0].y, -0.5f) << where;
    EXPECT_LE(corners[2].x, size.x + 0.5f) << where;
    EXPECT_LE(corners[2].y, size.y + 0.5f) << where;
    // The hit test takes the point as a fraction of the screen: a button from 400 to 560 on a
    // screen 960 wide has its centre at 480, which becomes 0.5.
    engine::Vec2 centre{(corners[0].x + corners[2].x) / 2 / size.x, (corners[0].y + corners[2].y) / 2 / size.y};
    engine::ui::UiHit hit = engine::ui::hitTest(e, centre, size);
    EXPECT_EQ(hit.button, b) << where << " is covered by " << (hit.object ? hit.object->path() : "nothing");
    ++checked;
  }
  // Without this, a panel whose buttons were all hidden or locked would pass with nothing tested.
  EXPECT_GT(checked, 0);
}

TEST_F(MenuScenesTest, ButtonsStayOnScreenAndReachableFromFourThreeToNineteenAndAHalfNine) {
  struct State {
    const char* scene;
    const char* click;  // pressed first, or null
    const char* panel;  // the buttons that must then be reachable
    bool modesUnlocked;
  };
  const State states[] = {
      {"KRV_MainMenu", nullptr, "/Canvas/BG", false},
      {"KRV_MainMenu", "/Canvas/BG/FreeCoins", "/Canvas/TimePanel", false},
      {"KRV_MainMenu", "/Canvas/BG/Exit", "/Canvas/ExitPanel", false},
      {"KRV_GunSelections", nullptr, "/Canvas/Shop", false},
      {"KRV_GunSelections", "/Canvas/Shop/VehiclesTab", "/Canvas/VehiclePanel", false},
      {"KRV_LevelSelection", nullptr, "/Canvas/ModePanel", true},
      // Locked modes: the overlays take the taps, with their watch-video controls on top.
      {"KRV_LevelSelection", nullptr, "/Canvas/ModePanel/Mode3Lock", false},
  };
  for (const State& st : states) {
    for (const Screen& s : kScreens) {
      SCOPED_TRACE(std::string(st.scene) + " " + st.panel + " on " + s.ratio);
      // The store outlives each load, so the keys are written for each round, zeros included;
      // otherwise the row with locked modes would inherit the ones set by the row before it.
      for (int n = 1; n <= 3; ++n) eng().store().setInt(krv::flow::modeButtonKey(n), st.modesUnlocked ? 1 : 0);
      load(st.scene);
      if (st.click) {
        Button* b = buttonAt(st.click);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->click()) << st.click;
      }
      // Lets the panel opened by the click settle before its buttons are measured.
      frames(1);
      expectButtonsReachable(eng(), buttonsUnder(st.panel), s);
    }
  }
}

TEST_F(MenuScenesTest, ButtonsLeadToTheirScenesAfterTheirDelays) {
  struct Case {
    const char* scene;
    const char* first;   // pressed before, or null
    const char* button;
    double delay;        // seconds
    const char* leadsTo;
  };
  const Case cases[] = {
      {"KRV_MainMenu", nullptr, "/Canvas/BG/PlayButton", 3, "KRV_GunSelections"},
      {"KRV_MainMenu", nullptr, "/Canvas/BG/MapButton", 0, "KRV_LevelSelection"},
      {"KRV_GunSelections", nullptr, "/Canvas/Shop/Back", 3, "KRV_MainMenu"},
      {"KRV_GunSelections", nullptr, "/Canvas/Shop/MapButton", 3, "KRV_LevelSelection"},
      {"KRV_GunSelections", nullptr, "/Canvas/Shop/PlayButton", 0, "KRV_GamePlay"},
      {"KRV_GunSelections", "/Canvas/Shop/VehiclesTab", "/Canvas/VehiclePanel/SelectButton", 3, "KRV_GamePlay"},
      {"KRV_GunSelections", "/Canvas/Shop/VehiclesTab", "/Canvas/VehiclePanel/HomeButton", 0, "KRV_MainMenu"},
      {"KRV_LevelSelection", nullptr, "/Canvas/ModePanel/Home", 7, "KRV_GunSelections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.button);
    // The previous row ended in another scene, so each row loads its own starting point again.
    load(c.scene);
    if (c.first) {
      ASSERT_TRUE(buttonAt(c.first)->click());
    }
    Button* b = buttonAt(c.button);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->click());
    if (c.delay > 0) {
      // A delay of 3 is checked at 2.9 seconds, with the scene unchanged, and at 3.1, with the new
      // one loaded. Without a delay the change has just 0.2 seconds to happen.
      seconds(c.delay - 0.1);
      EXPECT_EQ(eng().sceneName(), c.scene);
    }
    seconds(0.2);
    EXPECT_EQ(eng().sceneName(), c.leadsTo);
  }
}

TEST_F(MenuScenesTest, LevelGridOfEveryModeIsReachableOnceUnlocked) {
  for (int mode = 1; mode <= 4; ++mode) {
    for (const Screen& s : kScreens) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " on " + s.ratio);
      // Index 9 is the last of the ten levels, so the whole grid opens and no button is skipped as
      // locked.
      eng().store().setInt(krv::flow::modeKeys(mode)->highestUnlocked, 9);
      for (int n = 1; n <= 3; ++n) eng().store().setInt(krv::flow::modeButtonKey(n), 1);
      load("KRV_LevelSelection");
      // The joined string lives until the end of this full expression, so the pointer from c_str()
      // stays valid through the call.
      ASSERT_TRUE(buttonAt(("/Canvas/ModePanel/Mode" + std::to_string(mode)).c_str())->click());
      seconds(7.1);
      // The list gathered below holds the grids of all four modes, and inactive ones are skipped,
      // so this makes sure that the grid under test is the one showing.
      ASSERT_TRUE(eng().findPath("/Canvas/LevelScreen/Levels" + std::to_string(mode))->activeInHierarchy());
      // The loading panel is gone; every level button can be tapped.
      expectButtonsReachable(eng(), buttonsUnder("/Canvas/LevelScreen"), s);
    }
  }
}

}  // namespace
