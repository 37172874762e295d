#pragma once
// The level lists of the four modes: stars of the won levels, the unlocked
// levels of the chosen mode with the highest one highlighted, a rewarded video
// that unlocks one more level, and the level buttons that start play 7 s later.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsManagerApplovin.h"

namespace game {

class KR_LevelSelection : public engine::Component {
  KRV_COMPONENT(KR_LevelSelection)
 public:
  // Level buttons of modes 1..4, entry i is level i; the second child of a button holds its three stars.
  std::vector<engine::Ref<engine::GameObject>> levels;
  std::vector<engine::Ref<engine::GameObject>> level2;
  std::vector<engine::Ref<engine::GameObject>> level3;
  std::vector<engine::Ref<engine::GameObject>> level4;
  // Lock images of modes 1..4, entry i over level button i.
  std::vector<engine::Ref<engine::GameObject>> locks;
  std::vector<engine::Ref<engine::GameObject>> lock2;
  std::vector<engine::Ref<engine::GameObject>> lock3;
  std::vector<engine::Ref<engine::GameObject>> lock4;
  engine::Ref<engine::GameObject> loadingpannel;
  engine::Ref<engine::GameObject> loadingforads;
  engine::Ref<engine::GameObject> timePanel;
  engine::Ref<engine::ui::RectTransform> videoBtn;  ///< mode 1's watch-video control, moved onto the next lock
  engine::Ref<engine::GameObject> MsgBox;
  engine::Ref<engine::ui::Text> Description;

  static constexpr double kLoadingPause = 7;  ///< seconds of game time before a scene load
  static constexpr double kMsgBoxSeconds = 1.5;
  /// The video control of mode 1 is placed on locks up to this index only: level 9 is never sold by video.
  static constexpr int kLastVideoLock = 8;

  void selectlevel(int Scene);
  void selectlevel1(int Scene);
  void selectlevel2(int Scene);
  void selectlevel3(int Scene);
  void loadScene();
  void LOadRewardedLevelsSquad();
  void LoadRewardedLevelsRobbery();
  void LoadRewardedLevelsInvestigation();
  void LoadRewardedLevelsMafia();
  void Home();
  void Map();
  void modeSetenv(int i);
  void MoreGameApp();
  void ShowMsgBox(std::string msg);
  void DisableMsgBox();
  void NoThanks();

 protected:
  void awake() override;
  void start() override;

 private:
  void ShowLevelReward();
  void ShowLevelRewardRobbery();
  void ShowLevelRewardInvestigation();
  void ShowLevelRewardMafia();
  void RewardedVideoSquadLevels();
  void RewardedVideoRobberyLevels();
  void RewardedVideoInvestigationLevels();
  void RewardedVideoMafiaLevels();
  void DelayHome();

  struct ModeLists {
    std::vector<engine::Ref<engine::GameObject>>* buttons;
    std::vector<engine::Ref<engine::GameObject>>* locks;
    const char* buttonsField;
    const char* locksField;
  };
  ModeLists lists(int mode);
  void drawStars(int mode);
  /// Unlocks the levels of the mode in "mode" and highlights the highest one.
  void setUpMode();
  void choose(int mode, int level);
  void requestLevelVideo(int mode);
  /// Raises the unlock key of `mode`; runs the set-up again when the screen is still there.
  static void unlockLevel(engine::Engine& engine, engine::Ref<KR_LevelSelection> screen, int mode);
  static int unlockedOf(engine::Store& store, int mode);  ///< the mode's highest unlocked level, 0 or more

  engine::Ref<AdsManagerApplovin> mediation;
};

}  // namespace game
