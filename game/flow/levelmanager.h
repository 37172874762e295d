#pragma once
// Turns the gameplay scene, which holds every mode's levels inactive, into the chosen level:
// dresses the player and vehicle for the mode, activates the environment and the level,
// places the player and the companion, picks the on-foot or vehicle start, sets the kill
// target, and keeps the kill progress on the HUD. Also the scene-wide holder of the kill
// counters and of the HUD objects other gameplay components reach through `ins`.
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

class levelmanager : public engine::Component {
  KRV_COMPONENT(levelmanager)
 public:
  struct Shared {
    int Totalkill = 0;                  ///< kills that win the current level
    int Enemykill = 0;                  ///< enemy deaths so far in the current level
    engine::Ref<levelmanager> ins;      ///< the current gameplay scene's instance
  };
  KRV_SHARED(levelmanager)

 public:
  using Objects = std::vector<engine::Ref<engine::GameObject>>;

  Objects Levels, Levels1, Levels2, Levels3;  ///< level objects of modes 1..4, by level index
  /// Start points (their position and rotation) of the player per level of modes 1..4.
  Objects playerpositions, playerpositions1, playerpositions2, playerpositions3;
  /// Start points of the companion per level of modes 1..4.
  Objects girlpositions, girlpositions1, girlpositions2, girlpositions3;
  engine::Ref<engine::GameObject> myplayer;
  engine::Ref<engine::GameObject> mygirl;
  engine::Ref<engine::ui::Text> EnemyCountShow;
  engine::Ref<engine::GameObject> env1, env2, env3, env4;
  engine::Ref<engine::GameObject> canvas, cam, car;  ///< the vehicle set, off for an on-foot start
  engine::Ref<engine::GameObject> helping2;          ///< help panel; first child's first child holds the hint Image
  engine::Ref<engine::GameObject> playbutton;
  engine::Ref<engine::GameObject> cameran;
  engine::Ref<engine::GameObject> fpsbody, fpsmain;  ///< the on-foot set
  engine::Ref<engine::audio::AudioSource> backgroundsound;  ///< the level music
  std::vector<std::shared_ptr<engine::AudioClip>> modeMusic;  ///< by mode 1..4: the clip the level music plays
  engine::Ref<engine::ui::Text> TotalCash;
  engine::Ref<engine::GameObject> CoinsImage;
  std::vector<std::shared_ptr<engine::Sprite>> Helping_Sprite;
  std::vector<std::shared_ptr<engine::Texture>> Player_Vehicle_Tex;
  std::shared_ptr<engine::Material> Player_Vehicle_Mat;
  std::vector<std::shared_ptr<engine::Texture>> Player_Police_Tex;
  std::vector<std::shared_ptr<engine::Material>> Player_Police_Mat;
  std::vector<std::shared_ptr<engine::Texture>> Bank_Name_Tex;
  std::shared_ptr<engine::Material> Bank_Name_Mat;

  /// Kills that win level `level` (0..9); the nearest level's target outside that range.
  static int killTarget(int level);
  /// Level index `level` (0..9) starts on foot; the others start in the vehicle.
  static bool onFootStart(int level);

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void Demooff();
  void dressForMode(int mode);
  void showHint();
  /// Puts `who` on start point `level` of `points`; false (logged) when either is missing.
  bool placeAt(const engine::Ref<engine::GameObject>& who, const Objects& points, int level, const char* field,
               const char* whoField);
  const Objects* levelsOf(int mode) const;
  const Objects* playerPointsOf(int mode) const;
  const Objects* girlPointsOf(int mode) const;

  char killText_[48] = {};  // formatted kill progress, reused every frame
};

}  // namespace game
