/*
 * Switches its own object active or inactive through two operations, each registered under the
 * name a button binds.
 */
#include "game/menus/PanelSwitch.h"

namespace game {

KRV_REGISTER(PanelSwitch, engine::Component)

void PanelSwitch::reflect(engine::TypeBuilder<PanelSwitch>& t) {
  t.op("Show", &PanelSwitch::Show).op("Hide", &PanelSwitch::Hide);
}

void PanelSwitch::Show() { gameObject().setActive(true); }
void PanelSwitch::Hide() { gameObject().setActive(false); }

}  // namespace game
