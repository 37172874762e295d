#pragma once
// The HUD editor: a full-screen layer over the on-screen controls, opened from the settings
// panel. A finger put on a control picks it and drags it (the control does not act meanwhile);
// the size slider resizes the picked control, the opacity slider all of them; LEFT-HANDED
// mirrors the layout, RESET puts the scene's layout back and DONE closes the editor. Every change
// goes to the HUD layout (game/settings/HudLayout.h), which stores it.
//
// Opening hides the objects of `hideWhileEditing` that are showing (the settings and pause
// panels, the HUD's bars and texts) and closing shows those again.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Draggable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/settings/HudLayout.h"

namespace game {

class HudEditor : public engine::Component, public engine::ui::Draggable {
  KRV_COMPONENT(HudEditor)
 public:
  engine::Ref<HudLayout> layout;
  std::vector<engine::Ref<engine::GameObject>> hideWhileEditing;
  engine::Ref<engine::ui::Text> pickedText;  ///< names the picked control
  engine::Ref<engine::ui::Slider> sizeSlider, opacitySlider;
  engine::Ref<engine::ui::Text> handedText;  ///< the LEFT-HANDED / RIGHT-HANDED switch's caption

  void Open();
  void Close();
  void SizeMoved();
  void SizeReleased();
  void OpacityMoved();
  void OpacityReleased();
  void ToggleLeftHanded();
  void ResetLayout();

  /// The control under a point of the screen (normalised), as the player sees it; empty when none.
  std::string controlAt(engine::Vec2 normalised, engine::Vec2 screenPixels) const;
  const std::string& picked() const { return picked_; }

  bool dragBegan(int finger, engine::Vec2 normalised, engine::Vec2 screenPixels) override;
  void dragMoved(int finger, engine::Vec2 normalised, engine::Vec2 screenPixels) override;
  void dragEnded(int finger, engine::Vec2 normalised, engine::Vec2 screenPixels, bool cancelled) override;

 protected:
  void onDisable() override;

 private:
  void pick(const std::string& name);
  void refresh();
  void follow(engine::Vec2 normalised, engine::Vec2 screenPixels, bool persist);

  std::vector<engine::Ref<engine::GameObject>> hidden_;
  engine::Ref<engine::GameObject> shownForEditing_;  ///< the controls, when opening had to show them
  std::string picked_;
  int finger_ = -1;
  engine::Vec2 grab_{0.f};  // from the finger to the picked control's centre, canvas units
};

}  // namespace game
