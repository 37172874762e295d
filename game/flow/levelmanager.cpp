/*
 * Builds the chosen level in two passes. awake() handles the look, with the bank sign texture and,
 * through dressForMode(), outfits, livery, music clip and environment; start() handles play,
 * publishing this instance in the shared ins, clearing the kill count, showing a hint and placing
 * the player and companion. Both passes read LevelChoice from the store on their own, so the
 * stored choice must stay the same between them. From then on update() redraws the kill text every
 * frame from the shared counters, which other components may change at any time.
 */
#include "game/flow/levelmanager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/LevelChoice.h"
#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(levelmanager, engine::Component)

void levelmanager::reflect(engine::TypeBuilder<levelmanager>& t) {
  t.field("Levels", &levelmanager::Levels)
      .field("Levels1", &levelmanager::Levels1)
      .field("Levels2", &levelmanager::Levels2)
      .field("Levels3", &levelmanager::Levels3)
      .field("playerpositions", &levelmanager::playerpositions)
      .field("playerpositions1", &levelmanager::playerpositions1)
      .field("playerpositions2", &levelmanager::playerpositions2)
      .field("playerpositions3", &levelmanager::playerpositions3)
      .field("girlpositions", &levelmanager::girlpositions)
      .field("girlpositions1", &levelmanager::girlpositions1)
      .field("girlpositions2", &levelmanager::girlpositions2)
      .field("girlpositions3", &levelmanager::girlpositions3)
      .field("myplayer", &levelmanager::myplayer)
      .field("mygirl", &levelmanager::mygirl)
      .field("EnemyCountShow", &levelmanager::EnemyCountShow)
      .field("env1", &levelmanager::env1)
      .field("env2", &levelmanager::env2)
      .field("env3", &levelmanager::env3)
      .field("env4", &levelmanager::env4)
      .field("canvas", &levelmanager::canvas)
      .field("cam", &levelmanager::cam)
      .field("car", &levelmanager::car)
      .field("helping2", &levelmanager::helping2)
      .field("playbutton", &levelmanager::playbutton)
      .field("cameran", &levelmanager::cameran)
      .field("fpsbody", &levelmanager::fpsbody)
      .field("fpsmain", &levelmanager::fpsmain)
      .field("backgroundsound", &levelmanager::backgroundsound)
      .field("modeMusic", &levelmanager::modeMusic)
      .field("TotalCash", &levelmanager::TotalCash)
      .field("CoinsImage", &levelmanager::CoinsImage)
      .field("Helping_Sprite", &levelmanager::Helping_Sprite)
      .field("Player_Vehicle_Tex", &levelmanager::Player_Vehicle_Tex)
      .field("Player_Vehicle_Mat", &levelmanager::Player_Vehicle_Mat)
      .field("Player_Police_Tex", &levelmanager::Player_Police_Tex)
      .field("Player_Police_Mat", &levelmanager::Player_Police_Mat)
      .field("Bank_Name_Tex", &levelmanager::Bank_Name_Tex)
      .field("Bank_Name_Mat", &levelmanager::Bank_Name_Mat)
      .shared("Totalkill", &Shared::Totalkill)
      .shared("Enemykill", &Shared::Enemykill)
      .shared("ins", &Shared::ins)
      .privateOp("Demooff", &levelmanager::Demooff);
}

namespace {

// Indexed by level alone, so level 3 needs 4 kills in each of the modes.
constexpr int kKillTargets[krv::flow::kLevelsPerMode] = {2, 3, 4, 4, 5, 5, 6, 7, 8, 9};

// Texture indices that one mode puts on the shared materials; dressForMode() checks each against
// the scene's lists before use.
struct Dressing {
  int outfit[3];  // Player_Police_Tex indices for Player_Police_Mat 0, 1, 2
  int livery;     // Player_Vehicle_Tex index
};
// By mode 1..4.
constexpr Dressing kDressing[krv::flow::kModeCount] = {
    {{9, 10, 11}, 0},
    {{0, 1, 2}, 2},
    {{3, 4, 5}, 1},
    {{6, 7, 8}, 3},
};

// Bounds-checked lookup that logs the field name on failure. The negative test comes before the
// cast to size_t, which would turn -1 into a huge index. The list keeps ownership: callers use the
// pointer as a test and then copy the shared_ptr from the same slot.
template <class T>
T* at(const levelmanager& owner, const std::vector<std::shared_ptr<T>>& list, int index, const char* field) {
  if (index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)])
    return list[static_cast<size_t>(index)].get();
  // An empty slot inside the range ends here too, so the log can read "no entry 1 (it holds 3)".
  owner.log("error: levelmanager: " + std::string(field) + " has no entry " + std::to_string(index) + " (it holds " +
            std::to_string(list.size()) + ")");
  return nullptr;
}

}  // namespace

// start() asks this twice, for the object sets and for waking the companion, so a level added here
// changes both.
bool levelmanager::onFootStart(int level) { return level == 1 || level == 3; }

int levelmanager::killTarget(int level) {
  // Clamping keeps the index inside the table: -1 gives level 0's 2 kills, 12 gives level 9's 9.
  return kKillTargets[std::clamp(level, 0, krv::flow::kLevelsPerMode - 1)];
}

// Mode is 1-based and the array 0-based, so mode 3 gives Levels2. The result points at this
// component's own member. start() dereferences it untested, relying on LevelChoice to deliver a
// mode in 1..4.
const levelmanager::Objects* levelmanager::levelsOf(int mode) const {
  const Objects* lists[] = {&Levels, &Levels1, &Levels2, &Levels3};
  return mode >= 1 && mode <= 4 ? lists[mode - 1] : nullptr;
}
const levelmanager::Objects* levelmanager::playerPointsOf(int mode) const {
  const Objects* lists[] = {&playerpositions, &playerpositions1, &playerpositions2, &playerpositions3};
  return mode >= 1 && mode <= 4 ? lists[mode - 1] : nullptr;
}
const levelmanager::Objects* levelmanager::girlPointsOf(int mode) const {
  const Objects* lists[] = {&girlpositions, &girlpositions1, &girlpositions2, &girlpositions3};
  return mode >= 1 && mode <= 4 ? lists[mode - 1] : nullptr;
}

void levelmanager::awake() {
  if (!Bank_Name_Mat) {
    flow::missing(*this, "Bank_Name_Mat");
  } else {
    // The pick is checked by at() before use, so an empty Bank_Name_Tex is logged and the material
    // keeps its texture.
    const int pick = engine().random().range(0, static_cast<int>(Bank_Name_Tex.size()));
    if (at(*this, Bank_Name_Tex, pick, "Bank_Name_Tex"))
      Bank_Name_Mat->mainTexture = Bank_Name_Tex[static_cast<size_t>(pick)];
  }
  dressForMode(LevelChoice::read(engine().store()).mode);
}

void levelmanager::dressForMode(int mode) {
  // kDressing and envs are indexed with mode - 1 below, so anything outside the range must leave
  // here.
  if (mode < 1 || mode > krv::flow::kModeCount) return;
  const Dressing& d = kDressing[mode - 1];
  for (int m = 0; m < 3; ++m) {
    engine::Material* mat = at(*this, Player_Police_Mat, m, "Player_Police_Mat");
    // Both lookups run before the test, so a missing material and a missing texture are each
    // logged. In mode 3, materials 0, 1, 2 get textures 3, 4, 5.
    const bool haveTexture = at(*this, Player_Police_Tex, d.outfit[m], "Player_Police_Tex") != nullptr;
    if (mat && haveTexture) mat->mainTexture = Player_Police_Tex[static_cast<size_t>(d.outfit[m])];
  }
  if (!Player_Vehicle_Mat) flow::missing(*this, "Player_Vehicle_Mat");
  else if (at(*this, Player_Vehicle_Tex, d.livery, "Player_Vehicle_Tex"))
    Player_Vehicle_Mat->mainTexture = Player_Vehicle_Tex[static_cast<size_t>(d.livery)];
  // Each mode has its own music; it starts when the level's character change starts it.
  if (backgroundsound && !modeMusic.empty())
    if (at(*this, modeMusic, mode - 1, "modeMusic")) backgroundsound->clip = modeMusic[static_cast<size_t>(mode - 1)];
  // The mode's environment is switched on and the others are left alone, so they must already be
  // inactive in the scene.
  const engine::Ref<engine::GameObject>* envs[] = {&env1, &env2, &env3, &env4};
  const char* names[] = {"env1", "env2", "env3", "env4"};
  flow::setActive(*this, *envs[mode - 1], true, names[mode - 1]);
}

void levelmanager::showHint() {
  flow::setActive(*this, helping2, true, "helping2");
  if (!helping2) return;
  engine::Transform& panel = helping2->transform();
  // Every step down to the Image is tested before the next; a break in the chain leaves the panel
  // showing without a new hint.
  engine::Transform* holder = panel.child(0) ? panel.child(0)->child(0) : nullptr;
  engine::ui::Image* image = holder ? holder->gameObject().getComponent<engine::ui::Image>() : nullptr;
  if (!image) {
    log("error: levelmanager: helping2 has no Image on its first child's first child");
    return;
  }
  const int pick = engine().random().range(0, static_cast<int>(Helping_Sprite.size()));
  if (at(*this, Helping_Sprite, pick, "Helping_Sprite")) image->sprite = Helping_Sprite[static_cast<size_t>(pick)];
}

bool levelmanager::placeAt(const engine::Ref<engine::GameObject>& who, const Objects& points, int level,
                           const char* field, const char* whoField) {
  // The point is looked up before the object, and nothing moves unless both exist.
  engine::GameObject* point = flow::entry(*this, points, level, field);
  if (!point) return false;
  if (!who) {
    flow::missing(*this, whoField);
    return false;
  }
  who->transform().setPosition(point->transform().position());
  who->transform().setRotation(point->transform().rotation());
  return true;
}

void levelmanager::start() {
  // Must happen before other components look up the manager: EnemyHealth reads ins in its own
  // start() and gives up when it is empty.
  shared().ins = this;
  // The counter lives in Shared rather than in this instance, so it has to be cleared for each
  // level.
  shared().Enemykill = 0;
  const LevelChoice choice = LevelChoice::read(engine().store());
  // These two tests only report. The choice already holds the replaced values, so the code below
  // uses choice.mode and choice.level.
  if (choice.modeDefaulted())
    log("levelmanager: stored mode " + std::to_string(choice.storedMode) + " is outside 1..4; playing mode 1");
  if (choice.clamped())
    log("levelmanager: stored level " + std::to_string(choice.stored) + " of mode " + std::to_string(choice.mode) +
        " is outside 0..9; playing level " + std::to_string(choice.level));
  const int L = choice.level;

  // Written once here; later changes to this text come from the count in Coin_Particles.
  if (TotalCash) TotalCash->text = krv::flow::coinText(engine().store().getInt(krv::flow::kCoins));
  else flow::missing(*this, "TotalCash");
  showHint();

  // Level 0 is a vehicle start that also brings up the play button after a delay. The other
  // vehicle levels enter neither branch and keep car, canvas and cam as the scene has them.
  if (L == 0) {
    invoke("Demooff", 1);
  } else if (onFootStart(L)) {
    flow::setActive(*this, fpsmain, true, "fpsmain");
    flow::setActive(*this, fpsbody, true, "fpsbody");
    flow::setActive(*this, car, false, "car");
    flow::setActive(*this, canvas, false, "canvas");
    flow::setActive(*this, cam, false, "cam");
  }

  const char* levelFields[] = {"Levels", "Levels1", "Levels2", "Levels3"};
  const char* playerFields[] = {"playerpositions", "playerpositions1", "playerpositions2", "playerpositions3"};
  const char* girlFields[] = {"girlpositions", "girlpositions1", "girlpositions2", "girlpositions3"};
  // Zero-based mode, used for the field names in error messages. Mode 3, level 4 uses Levels2[4],
  // playerpositions2[4] and girlpositions2[4].
  const int m = choice.mode - 1;
  if (engine::GameObject* level = flow::entry(*this, *levelsOf(choice.mode), L, levelFields[m])) level->setActive(true);
  placeAt(myplayer, *playerPointsOf(choice.mode), L, playerFields[m], "myplayer");
  // The companion waits asleep in the scene. On foot she is woken at her start point, which she
  // makes her home; in the vehicle she sleeps on until the player is on foot.
  if (placeAt(mygirl, *girlPointsOf(choice.mode), L, girlFields[m], "mygirl") && onFootStart(L)) mygirl->setActive(true);
  shared().Totalkill = killTarget(L);
}

void levelmanager::update() {
  // The target is printed before the kills. Even two 11-character ints make only 34 characters,
  // well within the buffer; the clamp below also covers a negative return from snprintf, which
  // would become a huge length when cast.
  const int n = std::snprintf(killText_, sizeof killText_, "KILL ENEMY %d/%d", shared().Totalkill, shared().Enemykill);
  flow::show(EnemyCountShow, std::string_view(killText_, static_cast<size_t>(std::clamp(n, 0, int(sizeof killText_) - 1))));
}

void levelmanager::Demooff() { flow::setActive(*this, playbutton, true, "playbutton"); }

}  // namespace game
