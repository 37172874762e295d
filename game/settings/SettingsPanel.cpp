/*
 * Links the panel's controls to the engine's Settings, which hold the values; the panel keeps no
 * copy of its own. Slider input goes through SliderMoved, which stores whole numbers and rewrites
 * only the texts that changed. The switches and the reset change Settings first and then call
 * Refresh, which reads everything back onto the controls. The four sliders share one table, so
 * showing, storing and saving them are loops over the same rows.
 */
#include "game/settings/SettingsPanel.h"

#include <cctype>
#include <cmath>

#include "game/settings/HudEditor.h"
#include "game/settings/Settings.h"

namespace game {

KRV_REGISTER(SettingsPanel, engine::Component)

void SettingsPanel::reflect(engine::TypeBuilder<SettingsPanel>& t) {
  using C = SettingsPanel;
  t.field("music", &C::music)
      .field("effects", &C::effects)
      .field("touchLook", &C::touchLook)
      .field("mouseLook", &C::mouseLook)
      .field("musicText", &C::musicText)
      .field("effectsText", &C::effectsText)
      .field("touchLookText", &C::touchLookText)
      .field("mouseLookText", &C::mouseLookText)
      .field("invertText", &C::invertText)
      .field("autoFireText", &C::autoFireText)
      .field("qualityText", &C::qualityText)
      .field("editHudButton", &C::editHudButton)
      .op("EditHud", &C::EditHud)
      .op("SliderMoved", &C::SliderMoved)
      .op("SliderReleased", &C::SliderReleased)
      .op("ToggleInvertLook", &C::ToggleInvertLook)
      .op("ToggleAutoFire", &C::ToggleAutoFire)
      .op("NextQuality", &C::NextQuality)
      .op("ResetSettings", &C::ResetSettings)
      .op("Refresh", &C::Refresh);
}

namespace {

// Ties a slider and its text to a setting through pointers to members, so one constant table works
// for any panel instance (this->*r.slider). A row added to kRows is picked up by Refresh,
// SliderMoved and SliderReleased alike.
struct Row {
  engine::Ref<engine::ui::Slider> SettingsPanel::*slider;
  engine::Ref<engine::ui::Text> SettingsPanel::*text;
  Setting setting;
  const char* words;
};
const Row kRows[] = {{&SettingsPanel::music, &SettingsPanel::musicText, Setting::MusicVolume, "MUSIC"},
                     {&SettingsPanel::effects, &SettingsPanel::effectsText, Setting::EffectsVolume, "EFFECTS"},
                     {&SettingsPanel::touchLook, &SettingsPanel::touchLookText, Setting::TouchLookSpeed, "TOUCH LOOK"},
                     {&SettingsPanel::mouseLook, &SettingsPanel::mouseLookText, Setting::MouseLookSpeed, "MOUSE LOOK"}};

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void write(const engine::Ref<engine::ui::Text>& ref, const std::string& words) {
  // A reference that resolves to nothing is skipped, so a panel may lack some of the texts.
  if (engine::ui::Text* t = ref.get()) t->setText(words);
}

}  // namespace

std::string SettingsPanel::qualityWords(engine::Engine& engine) {
  Settings& s = Settings::of(engine);
  const std::vector<std::string> names = engine.device().qualityLevels();
  const int level = s.qualityInForce();
  // A level outside the device's list is shown as its bare number. With level 1 in force and
  // names[1] "Medium", the words are "GRAPHICS: MEDIUM", or "GRAPHICS: AUTO (MEDIUM)" when the
  // stored choice is automatic.
  const std::string name = level >= 0 && level < static_cast<int>(names.size()) ? upper(names[static_cast<size_t>(level)])
                                                                                : std::to_string(level);
  if (s.get(Setting::QualityLevel) == Settings::kAutomaticQuality) return "GRAPHICS: AUTO (" + name + ")";
  return "GRAPHICS: " + name;
}

void SettingsPanel::onEnable() { Refresh(); }

void SettingsPanel::Refresh() {
  Settings& s = Settings::of(engine());
  for (const Row& r : kRows) {
    const Settings::Entry& entry = Settings::entry(r.setting);
    if (engine::ui::Slider* slider = (this->*r.slider).get()) {
      // The range comes from the setting's entry and is in place before the value is set.
      slider->minValue = static_cast<float>(entry.min);
      slider->maxValue = static_cast<float>(entry.max);
      slider->wholeNumbers = true;
      slider->setValue(static_cast<float>(s.get(r.setting)));
    }
    write(this->*r.text, std::string(r.words) + " " + std::to_string(s.get(r.setting)) + "%");
  }
  write(invertText, std::string("INVERT LOOK: ") + (s.invertLook() ? "ON" : "OFF"));
  write(autoFireText, std::string("AUTO-FIRE: ") + (s.autoFire() ? "ON" : "OFF"));
  write(qualityText, qualityWords(engine()));
  if (engine::GameObject* b = editHudButton.get()) b->setActive(editor() != nullptr);
}

// Returns the first editor found in component order; a layout with no editor object, or whose
// object has no HudEditor, is passed over. Null means there is nothing to edit: Refresh then hides
// the button and EditHud does nothing.
HudEditor* SettingsPanel::editor() const {
  // The controls are hidden while the player drives, and the layout with them: look it up
  // whether its object shows or not, so the HUD can be placed from the car too.
  for (engine::Component* c : engine().componentsInOrder())
    if (auto* layout = dynamic_cast<HudLayout*>(c))
      if (engine::GameObject* go = layout->editor.get())
        if (auto* e = go->getComponent<HudEditor>()) return e;
  return nullptr;
}

void SettingsPanel::EditHud() {
  if (HudEditor* e = editor()) e->Open();
}

// No argument tells which slider moved, so each one is compared with its stored setting and only
// those that differ are handled.
void SettingsPanel::SliderMoved() {
  Settings& s = Settings::of(engine());
  for (const Row& r : kRows) {
    engine::ui::Slider* slider = (this->*r.slider).get();
    if (!slider) continue;
    // Rounds to the nearest whole number, so 79.6 is stored as 80.
    const int v = static_cast<int>(std::lround(slider->value()));
    if (v == s.get(r.setting)) continue;
    // The false leaves the store unwritten during a drag; SliderReleased does that with save.
    s.set(r.setting, v, false);
    write(this->*r.text, std::string(r.words) + " " + std::to_string(s.get(r.setting)) + "%");
  }
}

void SettingsPanel::SliderReleased() {
  // Takes in the sliders' final positions first, so that save writes the latest values.
  SliderMoved();
  for (const Row& r : kRows) Settings::of(engine()).save(r.setting);
}

void SettingsPanel::ToggleInvertLook() {
  Settings& s = Settings::of(engine());
  s.set(Setting::InvertLook, s.invertLook() ? 0 : 1);
  Refresh();
}

void SettingsPanel::ToggleAutoFire() {
  Settings& s = Settings::of(engine());
  s.set(Setting::AutoFire, s.autoFire() ? 0 : 1);
  Refresh();
}

void SettingsPanel::NextQuality() {
  // The device's choice, then every level from the lowest up, then the device's choice again.
  Settings& s = Settings::of(engine());
  const int top = static_cast<int>(engine().device().qualityLevels().size()) - 1;
  const int now = s.get(Setting::QualityLevel);
  // The last step is the lower of the device's top level and the setting's maximum. With three
  // levels and a maximum of 5, top is 2: 0 goes to 1, 1 to 2, and 2 back to automatic. An empty
  // list makes top -1, so any level from 0 up returns to automatic.
  s.set(Setting::QualityLevel, now >= std::min(top, Settings::entry(Setting::QualityLevel).max) ? Settings::kAutomaticQuality : now + 1);
  Refresh();
}

void SettingsPanel::ResetSettings() {
  Settings::of(engine()).reset();
  Refresh();
}

}  // namespace game
