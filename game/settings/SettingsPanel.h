#pragma once
// The settings panel, in the main menu and behind the pause panel's SETTINGS: four sliders
// (music, effects, touch look speed, mouse look speed), three switches (inverted look,
// auto-fire, graphics quality: the device's choice, then each level in turn), a reset of these
// and, where the scene has a HUD editor, the way into it. Every change is heard and seen at
// once; a slider is written to the store when the finger lifts, a switch when it is pressed.
//
// Sits on the panel object. The sliders' onValueChanged call SliderMoved and their onRelease
// SliderReleased; the switches' buttons call their operations. The texts show each value
// ("MUSIC 80%", "AUTO-FIRE: ON", "GRAPHICS: AUTO (MEDIUM)") and are written whenever the panel
// opens or something changes. EDIT HUD CONTROLS shows where the scene has on-screen controls
// with an editor (the gameplay HUD); the editor takes the panel's place until DONE.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

class HudEditor;

class SettingsPanel : public engine::Component {
  KRV_COMPONENT(SettingsPanel)
 public:
  engine::Ref<engine::ui::Slider> music, effects, touchLook, mouseLook;
  engine::Ref<engine::ui::Text> musicText, effectsText, touchLookText, mouseLookText;
  engine::Ref<engine::ui::Text> invertText, autoFireText, qualityText;
  /// The HUD editor's way in; hidden in a scene without on-screen controls to edit.
  engine::Ref<engine::GameObject> editHudButton;

  void SliderMoved();
  void SliderReleased();
  void ToggleInvertLook();
  void ToggleAutoFire();
  void NextQuality();
  void ResetSettings();
  /// Opens the HUD editor of the scene's on-screen controls (HudLayout's `editor`).
  void EditHud();
  /// Shows the values in force on the sliders and texts.
  void Refresh();

  /// The words of the graphics switch for the quality setting in force.
  static std::string qualityWords(engine::Engine& engine);

 protected:
  void onEnable() override;

 private:
  HudEditor* editor() const;
};

}  // namespace game
