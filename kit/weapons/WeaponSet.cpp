/*
 * Collects the weapons on child objects at start, draws one, and from then on turns the input
 * record's presses into switches once per frame. Next, previous and number presses all end in
 * select(), which together with Holster() keeps the active object, currentWeapon, holstered,
 * switchTime and the shared current instance in step. start() has to run first, since it finds the
 * camera, input record and walker that update() and the accessors read. Impact marks come from a
 * fixed pool built at start, and markImpact() moves them around in turn.
 */
#include "kit/weapons/WeaponSet.h"

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "kit/damage/DetachedSound.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerCamera.h"
#include "kit/weapons/Weapon.h"

namespace kit {

KRV_REGISTER(WeaponSet, engine::Component)

void WeaponSet::reflect(engine::TypeBuilder<WeaponSet>& t) {
  t.field("player", &WeaponSet::player)
      .field("mouseLook", &WeaponSet::mouseLook)
      .field("firstWeapon", &WeaponSet::firstWeapon)
      .field("hitMask", &WeaponSet::hitMask)
      .field("impactMarks", &WeaponSet::impactMarks)
      .field("impactMarkSize", &WeaponSet::impactMarkSize)
      .field("impactMaterial", &WeaponSet::impactMaterial)
      .field("fleshImpactSound", &WeaponSet::fleshImpactSound)
      .field("hardImpactSound", &WeaponSet::hardImpactSound)
      .field("weapons", &WeaponSet::weapons)
      .field("currentWeapon", &WeaponSet::currentWeapon)
      .field("holstered", &WeaponSet::holstered)
      .field("switchTime", &WeaponSet::switchTime)
      .field("offhandThrowActive", &WeaponSet::offhandThrowActive)
      .op("SelectNext", &WeaponSet::SelectNext)
      .op("SelectPrevious", &WeaponSet::SelectPrevious)
      .op("SelectNumber", &WeaponSet::SelectNumber)
      .op("Holster", &WeaponSet::Holster);
}

namespace {
// The search begins at the object itself and climbs to the root, so the nearest match wins.
template <class T>
T* inAncestors(const engine::Transform& from) {
  for (const engine::Transform* t = &from; t; t = t->parent())
    if (T* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}
constexpr int kMaxMarks = 512;
}  // namespace

void WeaponSet::start() {
  camera_ = inAncestors<PlayerCamera>(transform());
  // The camera is settled first because the player and the mouse look both fall back to it.
  if (!camera_) camera_ = PlayerCamera::main(engine());
  if (!player && camera_) player = camera_->player();
  if (!mouseLook) mouseLook = inAncestors<MouseLook>(transform());
  if (!mouseLook && camera_) mouseLook = camera_->mouseLook();
  if (player) {
    input_ = player->input();
    walker_ = player->walker();
    // The camera's gun object is preferred; without a camera or a gun, this object serves. A value
    // already set is kept.
    if (!player->weaponObj) player->weaponObj = camera_ && camera_->gun ? camera_->gun.get() : &gameObject();
  } else {
    // With no player input_ stays null, so update() returns at once, although the first weapon is
    // still drawn below.
    log("error: WeaponSet on " + gameObject().path() + " found no player; its weapons cannot aim");
  }
  weapons.clear();
  for (engine::Transform* child : transform().children())
    if (Weapon* w = child->gameObject().getComponent<Weapon>()) {
      weapons.emplace_back(w);
      // Every weapon starts inactive, so the select() below leaves just one switched on.
      child->gameObject().setActive(false);
    }
  makeMarks();
  // Must be reset before select(): a stored index equal to firstWeapon would look already drawn,
  // and select() would return early with its object still inactive.
  currentWeapon = -1;
  // step(-1, 1) tries index 0 first. If nothing is available it gives -1, which select() refuses,
  // so currentWeapon stays -1.
  if (!select(firstWeapon)) select(step(-1, 1));
}

void WeaponSet::makeMarks() {
  // A count of zero or less makes an empty pool, and markImpact() then does nothing.
  const int n = std::clamp(impactMarks, 0, kMaxMarks);
  engine::GameObject* holder = engine().createObject("ImpactMarks");
  for (int i = 0; i < n; ++i) {
    engine::GameObject* mark = engine().createObject("Mark", &holder->transform());
    auto* r = mark->addComponent<engine::MeshRenderer>();
    r->mesh = engine::Primitive::Box;
    r->material = impactMaterial;
    mark->transform().setLocalScale({impactMarkSize, impactMarkSize, impactMarkSize * 0.1f});
    mark->setActive(false);
    marks_.emplace_back(mark);
  }
}

void WeaponSet::impactSound(bool flesh, const engine::Vec3& at) {
  const std::shared_ptr<engine::AudioClip>& clip = flesh ? fleshImpactSound : hardImpactSound;
  if (clip) DetachedSound::play(engine(), clip, at, "Impact Sound");
}

void WeaponSet::markImpact(const engine::RaycastHit& hit) {
  if (marks_.empty() || !hit.collider) return;
  const engine::GameObject& surface = hit.gameObject();
  if (surface.compareTag("NoHitMark") || surface.compareTag("Flesh")) return;
  engine::GameObject* mark = marks_[nextMark_ % marks_.size()].get();
  // Moves on before the null check, so a mark that has gone costs one hit its mark and does not
  // block the pool. With 32 marks, the 33rd hit takes the first one again.
  nextMark_ = (nextMark_ + 1) % marks_.size();
  if (!mark) return;  // the scene took it away
  // Flat on the surface, a hair in front of it so it is not hidden in it.
  mark->transform().setPositionAndRotation(hit.point + hit.normal * 0.004f, engine::math::lookRotation(-hit.normal));
  mark->setActive(true);
}

// The range check also covers -1. The result can still be null inside the range, when the
// referenced weapon no longer exists.
Weapon* WeaponSet::current() const {
  if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weapons.size())) return nullptr;
  return weapons[static_cast<size_t>(currentWeapon)].get();
}

// All refusals come before any change, so a failed selection leaves the drawn weapon as it was.
bool WeaponSet::select(int index) {
  if (index < 0 || index >= static_cast<int>(weapons.size())) return false;
  Weapon* next = weapons[static_cast<size_t>(index)].get();
  if (!next || !next->available) return false;
  // Choosing the weapon already in hand succeeds without restarting its ready time or touching
  // switchTime.
  if (index == currentWeapon && !holstered) return true;
  // Has to happen before currentWeapon changes, because current() reads that index.
  if (Weapon* old = current()) old->gameObject().setActive(false);
  currentWeapon = index;
  holstered = false;
  const float now = static_cast<float>(engine().now());
  switchTime = now;
  // The weapon gets its draw time and trigger state before its object is activated. Without an
  // input record the trigger counts as released.
  next->drawn(now, input_ && input_->fireHold);
  next->gameObject().setActive(true);
  Weapon::shared(engine()).current = next;
  return true;
}

int WeaponSet::step(int from, int direction) const {
  const int n = static_cast<int>(weapons.size());
  for (int k = 1; k <= n; ++k) {
    // Adding n after the first remainder keeps the index positive, as % keeps the sign in C++.
    // With 3 weapons, from 0 and direction -1, k = 1 gives (-1 + 3) % 3 = 2. The last round, k =
    // n, comes back to a valid `from` itself.
    const int i = ((from + direction * k) % n + n) % n;
    if (weapons[static_cast<size_t>(i)] && weapons[static_cast<size_t>(i)]->available) return i;
  }
  return -1;
}

void WeaponSet::SelectNext() {
  if (weapons.empty()) return;
  select(step(holstered ? -1 : currentWeapon, 1));
}

void WeaponSet::SelectPrevious() {
  if (weapons.empty()) return;
  // Starting from 0 and going back wraps to the last weapon, so previous draws the last available
  // one when none is in hand.
  select(step(holstered || currentWeapon < 0 ? 0 : currentWeapon, -1));
}

// Unavailable weapons do not use up a number: if the first and third of three are available, 2
// selects index 2. A number with no weapon behind it changes nothing.
void WeaponSet::SelectNumber(int n) {
  int seen = 0;
  for (size_t i = 0; i < weapons.size(); ++i)
    if (weapons[i] && weapons[i]->available && ++seen == n) {
      select(static_cast<int>(i));
      return;
    }
}

void WeaponSet::Holster() {
  Weapon* w = current();
  if (!w) return;
  w->gameObject().setActive(false);
  holstered = true;
  currentWeapon = -1;
  switchTime = static_cast<float>(engine().now());
  // Cleared only when it is this weapon, so an instance set by another weapon set survives.
  if (Weapon::shared(engine()).current.get() == w) Weapon::shared(engine()).current = nullptr;
}

void WeaponSet::onDisable() {
  if (Weapon* w = Weapon::shared(engine()).current.get())
    if (w->weaponSet() == this) Weapon::shared(engine()).current = nullptr;
}

InputRecord* WeaponSet::input() const { return input_.get(); }
PlayerWalker* WeaponSet::walker() const { return walker_.get(); }

engine::Camera* WeaponSet::viewCamera() const {
  if (input_ && input_->cam) return input_->cam.get();
  return engine::Camera::main(engine());
}

// Without a camera the view counts as first person.
bool WeaponSet::firstPerson() const { return !(camera_ && camera_->thirdPersonActive); }

const engine::Collider* WeaponSet::ownBody() const { return walker_ ? walker_->bodyCapsule.get() : nullptr; }
const engine::Transform* WeaponSet::shooterTransform() const { return player ? &player->transform() : nullptr; }

void WeaponSet::update() {
  const InputRecord* in = input_.get();
  // Presses are ignored while game time stands still.
  if (!in || engine().time().deltaTime <= 0) return;
  if (player && (player->dead || player->restarting)) return;
  // While the camera control is held the wheel zooms the camera, not the weapons.
  const float wheel = in->toggleCameraHold ? 0.f : in->mouseWheel;
  if (in->selectNextPress || wheel > 0.f) SelectNext();
  else if (in->selectPrevPress || wheel < 0.f || in->xboxDpadLeftPress) SelectPrevious();
  // These checks run in order and the later one wins: next and holster in one frame end holstered,
  // while a number press in that frame draws again.
  if (in->holsterPress || in->xboxDpadDownPress) Holster();
  const bool numbers[] = {in->selectWeap1Press, in->selectWeap2Press, in->selectWeap3Press, in->selectWeap4Press,
                          in->selectWeap5Press, in->selectWeap6Press, in->selectWeap7Press, in->selectWeap8Press,
                          in->selectWeap9Press, in->selectWeap0Press};
  for (int i = 0; i < 10; ++i)
    if (numbers[i]) SelectNumber(i + 1);
  // Comes after the switching, so a weapon drawn this frame has its view model matched to the view
  // at once.
  if (Weapon* w = current())
    if (w->viewModel && w->viewModel->activeSelf() != firstPerson()) w->viewModel->setActive(firstPerson());
}

}  // namespace kit
