/*
 * Builds small gameplay scenes in memory, so flow tests can run without scene files. The builders
 * create detached objects, wire them into the component under test and hand back plain pointers to
 * them; a test may still alter fields, then calls live() on the root and steps frames. Choices
 * such as mode and level go through the engine's store, so choose() has to run before live().
 * Scene loads are recorded in a list instead of carried out. The pointers belong to the current
 * engine, and fresh() ends their life.
 */
#pragma once
// Gameplay scenes built in code, as small as each test needs: the level set-up objects,
// the outcome panels, the HUD manager and the countdown, and enemies to kill.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay_Manager.h"
#include "game/flow/Game_Time.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"
#include "kit/damage/BodyPart.h"
#include "kit/damage/CharacterDamage.h"
#include "tests/support/EngineFixture.h"

namespace krv::test {

class FlowFixture : public EngineFixture {
 protected:
  std::vector<std::string> loads;  ///< scene names requested and "loaded" (the loader only records them)

  FlowFixture() { recordLoads(); }

  /// A new engine run for the next case of a table.
  void fresh() {
    // Dropped first, because the assignment below would otherwise construct the new engine while
    // the old one still exists. Pointers into the old scene are invalid from here on.
    engine_.reset();
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    // A fixed seed makes random picks repeat from one run to the next.
    cfg.seed = 7;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    // The recorder was installed on the old engine and went with it.
    recordLoads();
  }

  void recordLoads() {
    loads.clear();
    // Only the scene's name and index change; the objects in memory stay, so a test can still
    // inspect them after a load. The captured this stays valid because the fixture owns the
    // engine.
    eng().setSceneLoader([this](engine::Engine& e, const engine::SceneRequest& r) {
      loads.push_back(r.name);
      e.setSceneIdentity(r.name, r.buildIndex);
    });
  }

  engine::Store& store() { return eng().store(); }
  void choose(int mode, int level) {
    store().setInt(flow::kMode, mode);
    // The level is kept under a key of its mode: choose(2, 5) stores 5 under "currentlevel1". A
    // mode without keys, such as 0 or 5, stores no level. Nothing is clamped, so tests can store
    // levels outside the list.
    if (auto* k = flow::modeKeys(mode)) store().setInt(k->currentLevel, level);
  }

  /// A detached object (it goes live with its root through live()).
  engine::GameObject* make(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
    // Without a parent the object is a root and needs its own live() call.
    engine::GameObject* go = eng().createDetached(name, parent ? &parent->transform() : nullptr);
    go->setActive(active);
    return go;
  }
  engine::ui::Text* text(const std::string& name, engine::GameObject* parent) {
    return make(name, parent)->addComponent<engine::ui::Text>();
  }
  // Call it once the references are assigned, since components may read them as they are created.
  // Components on an inactive object wait until it is activated.
  void live(engine::GameObject* root) { eng().goLive(*root); }

  static std::shared_ptr<engine::Texture> texture(const std::string& name) {
    auto t = engine::Texture::fromPixels(1, 1, {1, 2, 3, 255});
    // The path serves as a label: tests compare it through nameOf() to see which texture was
    // chosen, and the pixel itself does not matter.
    t->path = name;
    return t;
  }
  static std::shared_ptr<engine::Material> material(const std::string& name) {
    auto m = std::make_shared<engine::Material>();
    m->path = name;
    return m;
  }
  // A texture that was never set gives a name that matches no label, so the test reports a
  // mismatch instead of crashing.
  static std::string nameOf(const std::shared_ptr<engine::Texture>& t) { return t ? t->path : "(none)"; }

  // ---- the level set-up ----
  struct LevelObjects {
    game::levelmanager* lm = nullptr;
    engine::GameObject* env[4] = {};
    // The first index is the mode minus one, the second the level from 0 to 9; the start points
    // below are laid out the same way.
    engine::GameObject* levels[4][10] = {};
    engine::GameObject* playerPoints[4][10] = {};
    engine::GameObject* girlPoints[4][10] = {};
    engine::GameObject *player = nullptr, *girl = nullptr;
    engine::GameObject *car = nullptr, *canvas = nullptr, *cam = nullptr, *fpsmain = nullptr, *fpsbody = nullptr;
    engine::GameObject *help = nullptr, *playbutton = nullptr;
    engine::ui::Image* hint = nullptr;
    engine::ui::Text *killText = nullptr, *cash = nullptr;
  };

  /// A levelmanager with every reference it uses; start points differ per mode and level.
  LevelObjects levelScene(engine::GameObject* root) {
    LevelObjects o;
    engine::GameObject* holder = make("Levelmanager", root);
    o.lm = holder->addComponent<game::levelmanager>();
    game::levelmanager& lm = *o.lm;
    levelmanagerLists(lm, o, root);
    o.player = make("Player", root);
    o.girl = make("Girl", root);
    lm.myplayer = o.player;
    lm.mygirl = o.girl;
    o.car = make("Car", root);
    o.canvas = make("CarCanvas", root);
    o.cam = make("CarCam", root);
    // The on-foot objects begin hidden and the car, its canvas and its camera begin shown, so a
    // level that starts on foot has to switch all five.
    o.fpsmain = make("fpsmain", root, false);
    o.fpsbody = make("fpsbody", root, false);
    lm.car = o.car;
    lm.canvas = o.canvas;
    lm.cam = o.cam;
    lm.fpsmain = o.fpsmain;
    lm.fpsbody = o.fpsbody;
    // Hidden at first, so a test can tell that the level set-up opened it.
    o.help = make("Help", root, false);
    // The image sits two steps below the help object, under a frame, and not directly in it.
    o.hint = make("Hint", make("Frame", o.help))->addComponent<engine::ui::Image>();
    lm.helping2 = o.help;
    o.playbutton = make("PlayButton", root, false);
    lm.playbutton = o.playbutton;
    o.killText = text("Kills", root);
    o.cash = text("Cash", root);
    lm.EnemyCountShow = o.killText;
    lm.TotalCash = o.cash;
    // Three outfit textures for each of four modes. They are not in mode order: mode 2 wears 0 to
    // 2, while mode 1 wears 9 to 11.
    for (int i = 0; i < 12; ++i) lm.Player_Police_Tex.push_back(texture("outfit" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) lm.Player_Police_Mat.push_back(material("outfitMat" + std::to_string(i)));
    for (int i = 0; i < 4; ++i) lm.Player_Vehicle_Tex.push_back(texture("livery" + std::to_string(i)));
    lm.Player_Vehicle_Mat = material("vehicleMat");
    for (int i = 0; i < 3; ++i) lm.Bank_Name_Tex.push_back(texture("sign" + std::to_string(i)));
    lm.Bank_Name_Mat = material("signMat");
    for (int i = 0; i < 2; ++i) lm.Helping_Sprite.push_back(engine::Sprite::of(texture("hint" + std::to_string(i))));
    return o;
  }

  // ---- the outcome panels ----
  struct OutcomeObjects {
    game::GameManager* gm = nullptr;
    engine::GameObject *success = nullptr, *pause = nullptr, *fail = nullptr, *loading = nullptr;
    engine::GameObject *minimap = nullptr, *heart = nullptr, *button = nullptr;
    engine::GameObject* stars[3] = {};
    engine::ui::Text *timeText = nullptr, *killText = nullptr;
    // Reads the star's own switch, so the answer does not depend on whether the success panel
    // around it is showing.
    bool star(int i) const { return stars[i]->activeSelf(); }
  };

  OutcomeObjects outcomeScene(engine::GameObject* root) {
    OutcomeObjects o;
    o.gm = make("GameManager", root)->addComponent<game::GameManager>();
    game::GameManager& gm = *o.gm;
    // The chained assignment gives the component and the returned struct the same object. The four
    // panels begin hidden, the minimap, heart and button shown, so a change in either direction is
    // visible.
    gm.success = o.success = make("Success", root, false);
    gm.pause = o.pause = make("Pause", root, false);
    gm.fail = o.fail = make("Fail", root, false);
    gm.loading = o.loading = make("Loading", root, false);
    gm.minimap = o.minimap = make("MiniMap", root);
    gm.heart = o.heart = make("Heart", root);
    gm.button = o.button = make("Button", root);
    engine::GameObject* row = make("Stars", o.success);
    for (int i = 0; i < 3; ++i) o.stars[i] = make("Star" + std::to_string(i), row, false);
    // GameManager receives only the row, not the stars, so they must be its children, made in
    // order from Star0.
    gm.starsInGameplay = row;
    gm.totatimetext = o.timeText = text("Time", o.success);
    gm.totalkilltext = o.killText = text("KillsWon", o.success);
    return o;
  }

  // ---- the HUD manager and the countdown ----
  struct HudObjects {
    game::GamePlay_Manager* hud = nullptr;
    game::Game_Time* timer = nullptr;
    engine::GameObject *pausePanal = nullptr, *win = nullptr, *fail = nullptr, *exit = nullptr, *finish = nullptr;
    engine::GameObject *minimap = nullptr, *heart = nullptr;
    engine::ui::Text* clock = nullptr;
  };

  HudObjects hudScene(engine::GameObject* root, std::vector<int> playTime, int scenePT = 0) {
    HudObjects o;
    o.hud = make("HUD", root)->addComponent<game::GamePlay_Manager>();
    o.hud->pausePanal = o.pausePanal = make("PausePanal", root, false);
    o.hud->GameWin = o.win = make("GameWin", root, false);
    o.hud->GameFail = o.fail = make("GameFail", root, false);
    o.hud->ExitPanal = o.exit = make("ExitPanal", root, false);
    o.hud->GameFinish = o.finish = make("GameFinish", root, false);
    o.hud->minimap = o.minimap = make("HudMiniMap", root);
    o.hud->heart = o.heart = make("HudHeart", root);
    o.timer = make("Timer", root)->addComponent<game::Game_Time>();
    // The list was passed by value, so a test can write it in braces and it is moved in here.
    o.timer->play_time = std::move(playTime);
    o.timer->PT = scenePT;
    o.timer->timetext = o.clock = text("Clock", root);
    return o;
  }

  /// An enemy with `hitPoints` and a head part that carries a head-shot sound.
  kit::CharacterDamage* enemy(const std::string& name, engine::GameObject* parent, float hitPoints = 100) {
    engine::GameObject* go = make(name, parent);
    auto* d = go->addComponent<kit::CharacterDamage>();
    // Set while the object is still detached, so the character starts its life with this amount;
    // the caller makes it live through its root.
    d->hitPoints = hitPoints;
    auto* head = make("Head", go)->addComponent<kit::BodyPart>();
    head->headShotSound = headShotClip();
    // Left without a sound on purpose: tests use the arm as the part that cannot give a head-shot.
    make("Arm", go)->addComponent<kit::BodyPart>();
    return d;
  }
  /// A 0.3 s mono clip.
  static std::shared_ptr<engine::AudioClip> headShotClip() {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->path = "sounds/headshot.ogg";
    clip->channels = 1;
    clip->rate = 1000;
    // 300 samples at 1000 a second give the 0.3 s; the damage test's wait of 0.4 s relies on this
    // length.
    clip->samples.assign(300, 1000);
    return clip;
  }
  static kit::BodyPart* part(kit::CharacterDamage* d, const char* name) {
    // The name must be that of a child the character has, such as Head or Arm, as the result of
    // the search is used directly.
    return d->transform().find(name)->gameObject().getComponent<kit::BodyPart>();
  }

 private:
  void levelmanagerLists(game::levelmanager& lm, LevelObjects& o, engine::GameObject* root) {
    // The component keeps a separately named list per mode. These arrays put them in mode order,
    // index 0 for mode 1, so one loop can fill them.
    game::levelmanager::Objects* levels[] = {&lm.Levels, &lm.Levels1, &lm.Levels2, &lm.Levels3};
    game::levelmanager::Objects* players[] = {&lm.playerpositions, &lm.playerpositions1, &lm.playerpositions2,
                                              &lm.playerpositions3};
    game::levelmanager::Objects* girls[] = {&lm.girlpositions, &lm.girlpositions1, &lm.girlpositions2,
                                            &lm.girlpositions3};
    engine::Ref<engine::GameObject>* envs[] = {&lm.env1, &lm.env2, &lm.env3, &lm.env4};
    for (int m = 0; m < 4; ++m) {
      // Names count modes from 1 and levels from 0, so m = 1 and l = 3 gives "Level2_3".
      const std::string mode = std::to_string(m + 1);
      o.env[m] = make("Env" + mode, root, false);
      *envs[m] = o.env[m];
      engine::GameObject* folder = make("Mode" + mode, root);
      for (int l = 0; l < 10; ++l) {
        const std::string id = mode + "_" + std::to_string(l);
        // Levels are hidden inside a shown folder, so the one that set-up switches on is really
        // visible.
        o.levels[m][l] = make("Level" + id, folder, false);
        levels[m]->push_back(o.levels[m][l]);
        // Every start point is distinct, so a wrong index shows as a wrong place.
        o.playerPoints[m][l] = make("P" + id, root);
        o.playerPoints[m][l]->transform().setLocalPosition({float(m + 1), 0.f, float(l)});
        // Mode 2, level 5 gives the place (2, 0, 5) and a yaw of 51.
        o.playerPoints[m][l]->transform().setLocalEulerAngles({0.f, float(10 * l + m), 0.f});
        players[m]->push_back(o.playerPoints[m][l]);
        o.girlPoints[m][l] = make("G" + id, root);
        // Height 1 keeps the girl's points apart from the player's even at level 0, where both
        // have z = 0.
        o.girlPoints[m][l]->transform().setLocalPosition({float(m + 1), 1.f, float(-l)});
        // The largest yaw is 200 + 90 + 3 = 293, below a full turn, so angles can be compared
        // without wrapping.
        o.girlPoints[m][l]->transform().setLocalEulerAngles({0.f, float(200 + 10 * l + m), 0.f});
        girls[m]->push_back(o.girlPoints[m][l]);
      }
    }
  }
};

}  // namespace krv::test
