/*
 * Shows a card of controls worded for the input device in use and halts game time while it is
 * open. Show fills the texts, saves the time scale and activates the object; Close undoes the halt
 * and records the card as seen, which makes ShowFirstTime do nothing from then on.
 */
#include "game/settings/ControlsCard.h"

#include "engine/input/Input.h"
#include "game/flow/ProgressKeys.h"
#include "game/settings/Settings.h"

namespace game {

KRV_REGISTER(ControlsCard, engine::Component)

void ControlsCard::reflect(engine::TypeBuilder<ControlsCard>& t) {
  using C = ControlsCard;
  t.field("title", &C::title)
      .field("actions", &C::actions)
      .field("inputs", &C::inputs)
      .field("note", &C::note)
      .op("Show", &C::Show)
      .op("ShowFirstTime", &C::ShowFirstTime)
      .op("Close", &C::Close);
}

namespace {

using engine::InputKind;

// One line per action, in the card's order; the inputs as content/settings/input.json binds them.
struct Line {
  const char* action;
  const char* touch;
  const char* keyboard;
  const char* pad;
};
// Both text columns are built from this one table in the same order, so row n of the actions
// always matches row n of the inputs.
constexpr Line kLines[] = {
    {"MOVE", "left stick", "W A S D", "left stick"},
    {"LOOK", "drag on the right", "mouse", "right stick"},
    {"FIRE", "FIRE", "left button", "right trigger"},
    {"AIM", "AIM", "right button", "left trigger"},
    {"JUMP", "JUMP", "space", "A"},
    {"CROUCH", "CROUCH", "C", "B"},
    {"RELOAD", "RELOAD", "R", "X"},
    {"USE", "USE", "F", "Y"},
    {"NEXT WEAPON", "GUN", "Tab", "d-pad right"},
    {"CAMERA VIEW", "VIEW", "V", "Back"},
    {"PAUSE", "PAUSE", "Esc or P", "Start"},
};

}  // namespace

std::string ControlsCard::actionLines() {
  std::string out;
  for (const Line& l : kLines) out += (out.empty() ? "" : "\n") + std::string(l.action);
  return out;
}

std::string ControlsCard::inputLines(InputKind kind) {
  std::string out;
  for (const Line& l : kLines) {
    // Touch wording is the fallback for any kind that is neither gamepad nor keyboard and mouse.
    const char* words = kind == InputKind::Gamepad ? l.pad : kind == InputKind::KeyboardMouse ? l.keyboard : l.touch;
    out += (out.empty() ? "" : "\n") + std::string(words);
  }
  return out;
}

std::string ControlsCard::kindName(InputKind kind) {
  return kind == InputKind::Gamepad ? "GAMEPAD" : kind == InputKind::KeyboardMouse ? "KEYBOARD AND MOUSE" : "TOUCH SCREEN";
}

InputKind ControlsCard::kindInUse() const {
  const InputKind last = engine().service<engine::Input>().devices().lastUsed();
  // Before any device has been used there is no last kind, so the platform decides: keyboard and
  // mouse on a desktop, touch elsewhere.
  if (last != InputKind::None) return last;
  return engine().device().deviceType() == engine::DeviceType::Desktop ? InputKind::KeyboardMouse : InputKind::Touch;
}

void ControlsCard::Show() {
  const InputKind kind = kindInUse();
  if (engine::ui::Text* t = title.get()) t->setText("CONTROLS: " + kindName(kind));
  if (engine::ui::Text* t = actions.get()) t->setText(actionLines());
  if (engine::ui::Text* t = inputs.get()) t->setText(inputLines(kind));
  if (engine::ui::Text* t = note.get())
    t->setText(Settings::of(engine()).autoFire() ? "AUTO-FIRE IS ON: A BODY UNDER THE CROSSHAIR IS SHOT BY ITSELF"
                                                 : "AUTO-FIRE IS OFF: ONLY FIRE SHOOTS");
  // A negative resumeScale_ means no scale is saved. Without this test a second Show on an open
  // card would save the 0 set by the first, and Close would leave the game halted.
  if (resumeScale_ < 0) {
    resumeScale_ = engine().time().timeScale;
    engine().setTimeScale(0);
  }
  gameObject().setActive(true);
}

void ControlsCard::ShowFirstTime() {
  if (engine().store().getInt(krv::flow::kControlsCardSeen) == 1) return;
  Show();
}

void ControlsCard::Close() {
  gameObject().setActive(false);
  // Restores the saved scale rather than 1, so a game that was already at 0 or in slow motion
  // returns to that. Without a preceding Show the time scale is left alone.
  if (resumeScale_ >= 0) engine().setTimeScale(resumeScale_);
  resumeScale_ = -1;
  // Written once; later closes find 1 and skip the store.
  if (engine().store().getInt(krv::flow::kControlsCardSeen) != 1) engine().store().setInt(krv::flow::kControlsCardSeen, 1);
}

}  // namespace game
