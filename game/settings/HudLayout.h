#pragma once
// The player's layout of the on-screen controls: where each one sits, how big it is, how
// strongly the controls show, and whether the whole layout is mirrored for the left hand.
// Sits on the HUD's `Controls` object; every child with a touch control is one of them, known
// by its object's name ("FireButton").
//
// The scene's own placement is the default. A control the player moved keeps its centre as a
// fraction of the controls' rectangle, so it stays at the same place of any screen shape; its
// size is a share of the scene's size, about its centre. Whatever the screen, a control is kept
// wholly on it. Mirroring swaps left and right (anchors, pivot, offset and a moved centre), so
// the moved controls follow too. Opacity is a share of each control's own look.
//
// Stored under "Hud<Name>X" and "Hud<Name>Y" (per mille of the rectangle, from the lower left),
// "Hud<Name>Size" (per cent), "HudOpacity" (per cent) and "HudLeftHanded" (0/1); a missing key
// is the default, an odd one too (logged once per run). Changes are written when made.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace game {

class HudLayout : public engine::Component {
  KRV_COMPONENT(HudLayout)
 public:
  /// The HUD editor's object (game/settings/HudEditor.h), which the settings panel opens.
  engine::Ref<engine::GameObject> editor;

  static constexpr int kMinSize = 50, kMaxSize = 200;        ///< per cent of the scene's size
  static constexpr int kMinOpacity = 25, kMaxOpacity = 200;  ///< per cent of the scene's look

  struct Control {
    std::string name;
    engine::Ref<engine::ui::RectTransform> rect;
    // The scene's placement.
    engine::Vec2 anchorMin{0.f}, anchorMax{0.f}, pivot{0.f}, position{0.f}, sizeDelta{0.f};
    std::vector<std::pair<engine::Ref<engine::ui::Image>, float>> looks;  // images and their own alpha
    bool moved = false;
    engine::Vec2 centre{0.5f};  // when moved: fraction of the controls' rectangle, right-handed
    int size = 100;
  };

  const std::vector<Control>& controls() const { return controls_; }
  /// The control named `name`; null when there is none.
  const Control* find(const std::string& name) const;

  /// Moves the control's centre to `centre` as the player sees it (fraction of the controls'
  /// rectangle, mirrored when left-handed); written at once, or with `persist` false only shown
  /// (a finger on the move).
  void moveTo(const std::string& name, engine::Vec2 centre, bool persist = true);
  void setSize(const std::string& name, int percent, bool persist = true);
  void setOpacity(int percent, bool persist = true);
  int opacity() const { return opacity_; }
  bool leftHanded() const { return leftHanded_; }
  void setLeftHanded(bool on);
  /// The scene's layout again, right-handed at full opacity; the stored keys go to defaults.
  void resetLayout();
  /// Lays the controls out for the screen now (also done by itself when the screen changes).
  void apply();

  // Button handlers.
  void ToggleLeftHanded() { setLeftHanded(!leftHanded_); }
  void ResetLayout() { resetLayout(); }

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  void read();
  void place(Control& c, engine::Vec2 screen);
  void save(const Control& c);
  int readInt(const std::string& key, int min, int max, int fallback);
  Control* findMutable(const std::string& name);

  std::vector<Control> controls_;
  int opacity_ = 100;
  bool leftHanded_ = false;
  engine::Vec2 laidOutFor_{0.f};
};

}  // namespace game
