/*
 * Lets the player drag, resize and fade the on-screen controls. dragBegan finds the control under
 * the finger and notes how far its centre lies from the finger; dragMoved and dragEnded go through
 * follow, which turns the finger's place into a fraction of the controls' rectangle for
 * HudLayout::moveTo. A drag is only shown until the finger lifts and then stored, and the sliders
 * split the same way into Moved and Released handlers. finger_ holds the one finger that drags, -1
 * when there is none, while picked_ outlives the drag so that the size slider knows its control.
 */
#include "game/settings/HudEditor.h"

#include <cmath>

#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"

namespace game {

KRV_REGISTER(HudEditor, engine::Component)

void HudEditor::reflect(engine::TypeBuilder<HudEditor>& t) {
  using C = HudEditor;
  t.field("layout", &C::layout)
      .field("hideWhileEditing", &C::hideWhileEditing)
      .field("pickedText", &C::pickedText)
      .field("sizeSlider", &C::sizeSlider)
      .field("opacitySlider", &C::opacitySlider)
      .field("handedText", &C::handedText)
      .op("Open", &C::Open)
      .op("Close", &C::Close)
      .op("SizeMoved", &C::SizeMoved)
      .op("SizeReleased", &C::SizeReleased)
      .op("OpacityMoved", &C::OpacityMoved)
      .op("OpacityReleased", &C::OpacityReleased)
      .op("ToggleLeftHanded", &C::ToggleLeftHanded)
      .op("ResetLayout", &C::ResetLayout);
}

namespace {

// Bounds of a rectangle as drawn, in its root canvas's units.
engine::ui::Rect canvasBounds(const engine::ui::RectTransform& rt) {
  // Starts inside out, so the first corner sets both ends. Corners (10,20), (110,20), (110,80) and
  // (10,80) give x 10, y 20, width 100, height 60.
  engine::Vec2 lo(1e30f), hi(-1e30f);
  for (const engine::Vec3& c : rt.canvasCorners()) {
    lo = glm::min(lo, engine::Vec2(c));
    hi = glm::max(hi, engine::Vec2(c));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// What the player calls each control.
std::string spoken(const std::string& name) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"MoveStick", "MOVE STICK"}, {"LookArea", "LOOK AREA"},     {"FireButton", "FIRE"},     {"AimButton", "AIM"},
      {"JumpButton", "JUMP"},      {"CrouchButton", "CROUCH"},    {"ReloadButton", "RELOAD"}, {"UseButton", "USE"},
      {"WeaponButton", "WEAPON"},  {"ViewButton", "CAMERA VIEW"}};
  for (const auto& [object, words] : kNames)
    if (name == object) return words;
  // A control without an entry in the table is shown under its object's name.
  return name;
}

}  // namespace

void HudEditor::Open() {
  hidden_.clear();
  // Only objects active at this moment go on the list, so Close does not show one that was already
  // off before the editor came up.
  for (const auto& ref : hideWhileEditing)
    if (engine::GameObject* go = ref.get(); go && go->activeSelf()) {
      go->setActive(false);
      hidden_.push_back(go);
    }
  // Driving hides the on-foot controls; they show while they are being placed.
  if (HudLayout* l = layout.get(); l && !l->gameObject().activeSelf()) {
    l->gameObject().setActive(true);
    shownForEditing_ = &l->gameObject();
  }
  gameObject().setActive(true);
  // The last picked control stays picked from one opening to the next; only an editor with none
  // yet starts on the fire button, so the size slider has something to act on.
  if (picked_.empty()) pick("FireButton");
  refresh();
}

void HudEditor::Close() {
  gameObject().setActive(false);
  for (const auto& ref : hidden_)
    if (engine::GameObject* go = ref.get()) go->setActive(true);
  hidden_.clear();
  if (engine::GameObject* go = shownForEditing_.get()) go->setActive(false);
  // Cleared so that a later Close does not hide controls which were already showing when the
  // editor opened.
  shownForEditing_ = nullptr;
}

void HudEditor::onDisable() {
  // A finger still on a control when the editor goes leaves it where it got to, written.
  if (finger_ >= 0)
    if (HudLayout* l = layout.get(); l && !picked_.empty())
      if (const HudLayout::Control* c = l->find(picked_); c && c->moved) {
        engine::Vec2 centre = c->centre;
        // The stored centre is right-handed, but moveTo takes it as the player sees it and mirrors
        // it again. With the left-handed layout a stored 0.2 goes in as 0.8 and is stored as 0.2;
        // without this flip the control would jump to the other side.
        if (l->leftHanded()) centre.x = 1.f - centre.x;
        l->moveTo(picked_, centre);
      }
  finger_ = -1;
}

void HudEditor::pick(const std::string& name) {
  picked_ = name;
  refresh();
}

void HudEditor::refresh() {
  HudLayout* l = layout.get();
  if (engine::ui::Text* t = pickedText.get()) t->setText(picked_.empty() ? "DRAG A CONTROL" : "MOVING: " + spoken(picked_));
  // The caption names the layout a press switches to, not the one in force.
  if (engine::ui::Text* t = handedText.get()) t->setText(l && l->leftHanded() ? "RIGHT-HANDED" : "LEFT-HANDED");
  if (!l) return;
  if (engine::ui::Slider* s = sizeSlider.get()) {
    s->minValue = HudLayout::kMinSize;
    s->maxValue = HudLayout::kMaxSize;
    s->wholeNumbers = true;
    const HudLayout::Control* c = l->find(picked_);
    s->setValue(static_cast<float>(c ? c->size : 100));
  }
  if (engine::ui::Slider* s = opacitySlider.get()) {
    s->minValue = HudLayout::kMinOpacity;
    s->maxValue = HudLayout::kMaxOpacity;
    s->wholeNumbers = true;
    s->setValue(static_cast<float>(l->opacity()));
  }
}

void HudEditor::SizeMoved() {
  // Shown but not stored, since this runs while the slider is on the move; SizeReleased stores the
  // final value. The slider's float is rounded to the nearest per cent, so 104.6 becomes 105.
  if (HudLayout* l = layout.get(); l && sizeSlider.get() && !picked_.empty())
    l->setSize(picked_, static_cast<int>(std::lround(sizeSlider->value())), false);
}
void HudEditor::SizeReleased() {
  if (HudLayout* l = layout.get(); l && sizeSlider.get() && !picked_.empty())
    l->setSize(picked_, static_cast<int>(std::lround(sizeSlider->value())));
}
void HudEditor::OpacityMoved() {
  if (HudLayout* l = layout.get(); l && opacitySlider.get()) l->setOpacity(static_cast<int>(std::lround(opacitySlider->value())), false);
}
void HudEditor::OpacityReleased() {
  if (HudLayout* l = layout.get(); l && opacitySlider.get()) l->setOpacity(static_cast<int>(std::lround(opacitySlider->value())));
}

void HudEditor::ToggleLeftHanded() {
  if (HudLayout* l = layout.get()) l->setLeftHanded(!l->leftHanded());
  refresh();
}

void HudEditor::ResetLayout() {
  if (HudLayout* l = layout.get()) l->resetLayout();
  refresh();
}

std::string HudEditor::controlAt(engine::Vec2 n, engine::Vec2 screen) const {
  HudLayout* l = layout.get();
  if (!l) return {};
  engine::Vec2 point;
  if (!engine::ui::screenToCanvas(*this, n, screen, point)) return {};
  // The buttons lie over the look area: the last one drawn wins, as a finger would expect.
  const auto& controls = l->controls();
  // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and an
  // empty list is never entered.
  for (size_t i = controls.size(); i-- > 0;)
    if (const engine::ui::RectTransform* rt = controls[i].rect.get(); rt && canvasBounds(*rt).contains(point))
      return controls[i].name;
  return {};
}

bool HudEditor::dragBegan(int finger, engine::Vec2 n, engine::Vec2 screen) {
  // A finger on the editor's own buttons and sliders is theirs.
  const engine::ui::UiHit hit = engine::ui::hitTest(engine(), n, screen);
  // Only a touch whose topmost hit is the editor's own layer starts a drag, and a second finger is
  // refused while one is dragging.
  if (finger_ >= 0 || hit.object != &gameObject()) return false;
  const std::string name = controlAt(n, screen);
  if (name.empty()) return true;  // taken, so the control under it does not fire
  HudLayout* l = layout.get();
  const HudLayout::Control* c = l ? l->find(name) : nullptr;
  engine::Vec2 point;
  // The touch is still taken when no drag can start; finger_ stays -1, so the later calls for this
  // finger move nothing.
  if (!c || !c->rect.get() || !engine::ui::screenToCanvas(*this, n, screen, point)) return true;
  finger_ = finger;
  // Keeps the control from jumping to centre itself under the finger. A control centred at
  // (400,300) and touched at (380,290) gives (20,10), which follow adds back to each later point.
  grab_ = canvasBounds(*c->rect).center() - point;
  pick(name);
  return true;
}

void HudEditor::dragMoved(int finger, engine::Vec2 n, engine::Vec2 screen) {
  if (finger == finger_) follow(n, screen, false);
}

void HudEditor::dragEnded(int finger, engine::Vec2 n, engine::Vec2 screen, bool) {
  if (finger != finger_) return;
  follow(n, screen, true);
  finger_ = -1;
}

void HudEditor::follow(engine::Vec2 n, engine::Vec2 screen, bool persist) {
  HudLayout* l = layout.get();
  engine::ui::RectTransform* area = l ? l->getComponent<engine::ui::RectTransform>() : nullptr;
  engine::Vec2 point;
  if (!area || picked_.empty() || !engine::ui::screenToCanvas(*this, n, screen, point)) return;
  const engine::ui::Rect bounds = canvasBounds(*area);
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones, before the division below.
  if (!(bounds.width > 0.f) || !(bounds.height > 0.f)) return;
  // With the rectangle at (0,0) and 1600 by 900, a finger at (380,290) and a grab of (20,10) give
  // (400,300), which is (0.25, 0.333). A result outside 0..1 is clamped by moveTo.
  const engine::Vec2 centre = (point + grab_ - engine::Vec2(bounds.x, bounds.y)) / bounds.size();
  l->moveTo(picked_, centre, persist);
}

}  // namespace game
