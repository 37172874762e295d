/*
 * Runs one weapon: trigger, fire modes, reloading, spread, the shot itself and melee. awake()
 * takes the catalogue figures and brings them into usable ranges. Each frame update() finishes a
 * due reload, reads the input through the parent weapon set and, by fire mode, asks shootDue() for
 * the shots whose time has come; each goes through shoot(). Melee takes two steps: swing() sets
 * the moment of the blow, and strike() lands it once update() reaches that moment. Reload, burst
 * and strike are shared state, which drawn() and onDisable() reset.
 */
#include "kit/weapons/Weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"
#include "kit/damage/BodyPart.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/MouseLook.h"
#include "kit/weapons/ShotRay.h"
#include "kit/weapons/WeaponSet.h"

namespace kit {

KRV_REGISTER(Weapon, engine::Component)

void Weapon::reflect(engine::TypeBuilder<Weapon>& t) {
  t.field("catalogueIndex", &Weapon::catalogueIndex)
      .field("gunName", &Weapon::gunName)
      .field("damage", &Weapon::damage)
      .field("fireRate", &Weapon::fireRate)
      .field("range", &Weapon::range)
      .field("magazineSize", &Weapon::magazineSize)
      .field("fireMode", &Weapon::fireMode)
      .field("scoped", &Weapon::scoped)
      .field("available", &Weapon::available)
      .field("burstCount", &Weapon::burstCount)
      .field("reloadTime", &Weapon::reloadTime)
      .field("readyTime", &Weapon::readyTime)
      .field("hipSpread", &Weapon::hipSpread)
      .field("aimSpread", &Weapon::aimSpread)
      .field("moveSpread", &Weapon::moveSpread)
      .field("crouchSpreadFactor", &Weapon::crouchSpreadFactor)
      .field("recoil", &Weapon::recoil)
      .field("aimFov", &Weapon::aimFov)
      .field("hipPosition", &Weapon::hipPosition)
      .field("aimPosition", &Weapon::aimPosition)
      .field("silentShots", &Weapon::silentShots)
      .field("meleeSwingDelay", &Weapon::meleeSwingDelay)
      .field("meleeDamage", &Weapon::meleeDamage)
      .field("meleeRange", &Weapon::meleeRange)
      .field("meleeCooldown", &Weapon::meleeCooldown)
      .field("viewModel", &Weapon::viewModel)
      .field("worldModel", &Weapon::worldModel)
      .field("muzzleFlash", &Weapon::muzzleFlash)
      .field("flashlight", &Weapon::flashlight)
      .field("fireSound", &Weapon::fireSound)
      .field("reloadSound", &Weapon::reloadSound)
      .field("emptySound", &Weapon::emptySound)
      .field("ammo", &Weapon::ammo)
      .field("reserveAmmo", &Weapon::reserveAmmo)
      .field("reloading", &Weapon::reloading)
      .field("reloadEndTime", &Weapon::reloadEndTime)
      .field("selectTime", &Weapon::selectTime)
      .field("shootStartTime", &Weapon::shootStartTime)
      .field("lastShotTime", &Weapon::lastShotTime)
      .field("releaseTime", &Weapon::releaseTime)
      .field("spread", &Weapon::spread)
      .field("shotsFired", &Weapon::shotsFired)
      .field("meleeStrikeTime", &Weapon::meleeStrikeTime)
      .shared("current", &Shared::current)
      .op("Fire", &Weapon::Fire)
      .op("Reload", &Weapon::Reload)
      .op("NextFireMode", &Weapon::NextFireMode);
}

namespace {
constexpr float kTimeEps = 1e-5f;          // seconds: summed frame times are not exact
constexpr float kFlashTime = 0.05f;        // seconds a muzzle flash shows
constexpr int kMaxShotsPerFrame = 64;      // a frame of several seconds does not empty the world's time
constexpr float kPi = 3.14159265f;

// NaN and infinity fail too; a plain `v < lo` test would let NaN through.
bool sane(float v, float lo) { return std::isfinite(v) && v >= lo; }

}  // namespace

Weapon* Weapon::currentInstance(engine::Engine& engine) { return shared(engine).current.get(); }

// The weapon must be a direct child of the weapon set's object; otherwise this is null, and
// update() then sees no input.
WeaponSet* Weapon::weaponSet() const {
  engine::Transform* p = transform().parent();
  return p ? p->gameObject().getComponent<WeaponSet>() : nullptr;
}

void Weapon::awake() {
  if (catalogueIndex >= 0) {
    // Throws on a broken catalogue: the scene then fails to load with the file and place.
    const GunCatalogue& catalogue = engine().service<GunCatalogue>();
    if (const GunStats* g = catalogue.gun(catalogueIndex)) {
      gunName = g->name;
      damage = g->damage;
      fireRate = g->fireRate;
      range = g->range;
      magazineSize = g->magazine;
      fireMode = g->fireMode;
      scoped = g->scoped;
    } else {
      log("error: Weapon " + gameObject().path() + ": the gun catalogue has no entry " + std::to_string(catalogueIndex) +
          " (it holds " + std::to_string(catalogue.guns().size()) + "); the weapon keeps its scene figures");
    }
  }
  // shootDue() and shoot() divide by fireRate, so it must stay above zero.
  if (!sane(fireRate, 1e-3f)) fireRate = 1.f;
  if (!sane(damage, 0.f)) damage = 0.f;
  if (!sane(range, 0.f)) range = 0.f;
  magazineSize = std::max(1, magazineSize);
  burstCount = std::max(1, burstCount);
  // Scene data can put any number in the enum, and update()'s switch would match no case for an
  // unknown one.
  if (fireMode != FireMode::Semi && fireMode != FireMode::Auto && fireMode != FireMode::Burst) fireMode = FireMode::Semi;
  // Remembered from the starting mode, after it is checked: NextFireMode() passes through Semi and
  // must still be able to leave it.
  autoCapable_ = fireMode != FireMode::Semi;
  // A negative count asks for a full load: -1 in both fields with a magazine of 12 gives 12 loaded
  // and 48 in reserve.
  if (ammo < 0 || ammo > magazineSize) ammo = magazineSize;
  if (reserveAmmo < 0) reserveAmmo = magazineSize * 4;
}

// Restarts the readyTime wait and drops an unfinished reload, burst or strike. With the trigger
// held through the switch, semi and burst wait for a new pull, while an automatic gun fires as
// soon as it is ready.
void Weapon::drawn(float now, bool triggerHeld) {
  selectTime = now;
  reloading = false;
  burstLeft_ = 0;
  triggerWasHeld_ = triggerHeld;  // a trigger held through the switch is no new pull
  firedThisPull_ = triggerHeld;
  strikePending_ = false;
}

void Weapon::onEnable() {
  if (muzzleFlash) muzzleFlash->setActive(false);
  if (worldModel) worldModel->setActive(true);
}

// Cancels work in progress, so a reload or strike does not finish by itself when the weapon is
// enabled again much later.
void Weapon::onDisable() {
  reloading = false;
  burstLeft_ = 0;
  strikePending_ = false;
  if (muzzleFlash) muzzleFlash->setActive(false);
  if (worldModel) worldModel->setActive(false);
}

// Tries the world model's Muzzle node (third person only), then the muzzle flash object, then
// `otherwise`. `rest[3]` is the translation column of the node's rest matrix, which localToWorld
// carries into the world.
engine::Vec3 Weapon::muzzlePoint(bool firstPerson, const engine::Vec3& otherwise) const {
  // In third person the shot leaves the gun the body holds, at its model's muzzle.
  if (!firstPerson && worldModel)
    if (const auto* r = worldModel->getComponent<engine::MeshRenderer>(); r && r->model)
      if (const int m = r->model->findNode("Muzzle"); m >= 0)
        return engine::Vec3(worldModel->transform().localToWorld() * r->model->nodes[static_cast<size_t>(m)].rest[3]);
  return muzzleFlash ? muzzleFlash->transform().position() : otherwise;
}

bool Weapon::ready() const {
  return !reloading && static_cast<float>(engine().now()) + kTimeEps >= selectTime + std::max(0.f, readyTime);
}

void Weapon::play(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return;
  if (auto* source = getComponent<engine::audio::AudioSource>())
    if (source->isActiveAndEnabled()) source->playOneShot(clip);
}

// Refused while reloading, with a full magazine or without reserve. No rounds move until
// finishReload(), so a cancelled reload costs none.
void Weapon::Reload() {
  if (reloading || ammo >= magazineSize || reserveAmmo <= 0) return;
  reloading = true;
  reloadEndTime = static_cast<float>(engine().now()) + std::max(0.f, reloadTime);
  burstLeft_ = 0;
  play(reloadSound);
}

// With a magazine of 12, 5 rounds loaded and 4 in reserve, min(7, 4) moves 4, leaving 9 and 0. The
// max keeps an overfull magazine from giving rounds back.
void Weapon::finishReload() {
  const int n = std::min(magazineSize - ammo, reserveAmmo);
  ammo += std::max(0, n);
  reserveAmmo -= std::max(0, n);
  reloading = false;
}

// Does nothing for a gun that started as semi. A burst in progress ends with the switch.
void Weapon::NextFireMode() {
  if (!autoCapable_) return;
  fireMode = fireMode == FireMode::Auto ? FireMode::Burst : fireMode == FireMode::Burst ? FireMode::Semi : FireMode::Auto;
  burstLeft_ = 0;
}

// Degrees. With hipSpread 2 and moveSpread 1, moving at 1.5 times walking speed or more in the air
// gives 2 + 1.5 + 1 = 4.5; a crouchSpreadFactor of 0.5 would halve that.
float Weapon::currentSpread() const {
  const WeaponSet* set = weaponSet();
  const Player* player = set ? set->player.get() : nullptr;
  const PlayerWalker* w = set ? set->walker() : nullptr;
  float s = player && player->zoomed ? aimSpread : hipSpread;
  if (w) {
    const float walk = w->walkSpeed > 0.f ? w->walkSpeed : 1.f;
    s += moveSpread * std::clamp(w->speed / walk, 0.f, 1.5f);
    if (!w->grounded) s += moveSpread;
    if (w->crouched || w->prone) s *= crouchSpreadFactor;
  }
  // At 45 degrees the tangent shoot() takes is 1; towards 90 it would grow without bound.
  return std::clamp(std::isfinite(s) ? s : 0.f, 0.f, 45.f);
}

// Fires at most `limit` shots that are due by `now` and returns how many left. An empty magazine
// starts a reload instead and returns 0.
int Weapon::shootDue(float now, int limit) {
  if (!ready()) return 0;
  if (ammo <= 0) {
    Reload();
    return 0;
  }
  const float interval = 1.f / fireRate;
  // A trigger pulled after a pause fires at once; a held one keeps its rhythm across frames.
  const float dt = static_cast<float>(engine().time().deltaTime);
  // A next shot time older than the last frame means the gun was idle, and without this reset the
  // idle time would be paid back as a volley. At 10 shots a second, a 0.25 s frame ending at 1.25
  // with a shot due at 1.00 fires those of 1.00, 1.10 and 1.20, and the next is due at 1.30.
  if (nextShotTime_ < now - dt - kTimeEps) nextShotTime_ = now;
  int shots = 0;
  while (shots < std::min(limit, kMaxShotsPerFrame) && ammo > 0 && nextShotTime_ <= now + kTimeEps) {
    shoot(now);
    nextShotTime_ += interval;
    ++shots;
  }
  return shots;
}

void Weapon::shoot(float now) {
  WeaponSet* set = weaponSet();
  // The round, the counters and the sound are spent even without a camera; only the ray and its
  // effects need one.
  --ammo;
  ++shotsFired;
  // Tested before lastShotTime is overwritten. A gap over one and a half intervals, 0.15 s at 10
  // shots a second, starts a new run of fire.
  if (now - lastShotTime > 1.5f / fireRate) shootStartTime = now;
  lastShotTime = now;
  spread = currentSpread();
  flashUntil_ = now + kFlashTime;
  // The flash belongs to the gun in the player's hands, which third person does not show.
  if (muzzleFlash && (!set || set->firstPerson())) muzzleFlash->setActive(true);
  play(fireSound);
  engine::Camera* cam = set ? set->viewCamera() : nullptr;
  if (!cam) return;
  // The shot starts at the centre of the view, not at the muzzle, so it goes where the player
  // looks; the muzzle serves only the flash and the tracer.
  const engine::Ray ray = cam->viewportPointToRay({0.5f, 0.5f});
  // A random direction inside the spread cone, even over its disc.
  engine::Random& rnd = engine().random();
  // The square root spreads hits evenly by area: a random 0.25 gives half the radius, and the
  // inner half of a disc holds a quarter of its area. Without it shots would crowd the centre.
  const float radius = std::tan(spread * engine::math::kDeg2Rad) * std::sqrt(rnd.value());
  const float turn = 2.f * kPi * rnd.value();
  const engine::Transform& view = cam->transform();
  const engine::Vec3 dir = glm::normalize(ray.direction + view.right() * (radius * std::cos(turn)) +
                                          view.up() * (radius * std::sin(turn)));
  // Comes after the ray is taken, so the kick does not bend this shot. The sideways part is
  // random, up to 30% of the recoil either way.
  if (set->mouseLook) set->mouseLook->kick(recoil, recoil * 0.3f * (rnd.value() * 2.f - 1.f));

  auto hit = ShotRay::nearest(engine(), ray.origin, dir, range, set->hitMask, set->shooterTransform());
  // The flash at the muzzle, the bullet's streak to what it hit (or to its range), and the strike.
  engine::Effects& fx = engine().service<engine::Effects>();
  const engine::Vec3 muzzle = muzzlePoint(set->firstPerson(), ray.origin);
  fx.muzzleFlash(muzzle, dir);
  fx.tracer(muzzle, hit ? hit->point : ray.origin + dir * range);
  if (!hit) return;
  BodyPart* part = nullptr;
  // A character takes damage and returns here, so markImpact() below is reached only for other
  // surfaces.
  if (CharacterDamage* target = CharacterDamage::struck(hit->transform(), part)) {
    fx.impact(hit->point, hit->normal, engine::Surface::Flesh, &hit->gameObject());
    set->impactSound(true, hit->point);
    engine::GameObject* shooter = set->player ? &set->player->gameObject() : nullptr;
    target->applyDamage(damage, shooter, false, part);
    return;
  }
  // An object tagged Flesh that is no character gets the flesh effect and sound but takes no
  // damage.
  const bool flesh = hit->gameObject().compareTag("Flesh");
  // The weapon set leaves its own bullet holes.
  fx.impact(hit->point, hit->normal, flesh ? engine::Surface::Flesh : engine::Surface::Concrete, &hit->gameObject(), false);
  set->impactSound(flesh, hit->point);
  set->markImpact(*hit);
}

void Weapon::strike() {
  // Cleared first, so a blow that finds no camera or target is used up rather than retried each
  // frame.
  strikePending_ = false;
  WeaponSet* set = weaponSet();
  engine::Camera* cam = set ? set->viewCamera() : nullptr;
  if (!cam) return;
  // Aimed when the blow lands, not when the swing began, so turning during the delay moves it.
  // Melee has no spread.
  const engine::Ray ray = cam->viewportPointToRay({0.5f, 0.5f});
  auto hit = ShotRay::nearest(engine(), ray.origin, ray.direction, std::max(0.f, meleeRange), set->hitMask,
                              set->shooterTransform());
  if (!hit) return;
  BodyPart* part = nullptr;
  if (CharacterDamage* target = CharacterDamage::struck(hit->transform(), part)) {
    HitInfo h;
    h.amount = std::max(0.f, meleeDamage);
    h.attacker = set->player ? &set->player->gameObject() : nullptr;
    h.bodyPart = part;
    h.isMelee = true;
    target->applyDamage(h);
  }
}

// Fires without a trigger, so the one-shot and burst limits of update() do not apply; readiness,
// ammunition and the fire rate still do. A weapon that is not the current one ignores the call.
void Weapon::Fire() {
  if (currentInstance(engine()) != this || !isActiveAndEnabled()) return;
  const float now = static_cast<float>(engine().now());
  releaseTime = now;
  if (isMelee()) swing(now);
  else shootDue(now, kMaxShotsPerFrame);
}

void Weapon::swing(float now) {
  // meleeStrikeTime is when the blow lands, so the cooldown counts from there: with a delay of 0.2
  // and a cooldown of 0.5, a swing at 10.0 lands at 10.2 and the next may start at 10.7.
  if (strikePending_ || now < meleeStrikeTime + meleeCooldown) return;
  meleeStrikeTime = now + std::max(0.f, meleeSwingDelay);
  strikePending_ = true;
}

void Weapon::update() {
  const float now = static_cast<float>(engine().now());
  if (engine().time().deltaTime <= 0) return;
  if (muzzleFlash && muzzleFlash->activeSelf() && now >= flashUntil_) muzzleFlash->setActive(false);
  // Before the trigger is handled, so a gun can fire in the same frame its reload ends.
  if (reloading && now + kTimeEps >= reloadEndTime) finishReload();

  WeaponSet* set = weaponSet();
  const InputRecord* in = set ? set->input() : nullptr;
  const Player* player = set ? set->player.get() : nullptr;
  // While out, the trigger counts as released, so one still held when the player is back registers
  // as a new pull.
  const bool out = !in || (player && (player->dead || player->restarting));
  const bool trigger = !out && in->fireHold && !in->grenadeHold;
  const bool pull = trigger && !triggerWasHeld_;
  // Updated only after `pull` has compared it with this frame's trigger.
  triggerWasHeld_ = trigger;
  if (trigger) releaseTime = now;

  if (!out) {
    if (in->fireModePress || in->xboxDpadUpPress) NextFireMode();
    if (in->reloadPress) Reload();
    if (in->flashlightPress && flashlight) flashlight->setActive(!flashlight->activeSelf());
    // Any weapon can strike with the melee control; a melee weapon also swings on the trigger,
    // below.
    if (in->meleePress) swing(now);
  }
  // Clicks once per pull, and only with no reserve left; otherwise shootDue() starts a reload.
  if (pull && !isMelee() && ammo <= 0 && reserveAmmo <= 0) play(emptySound);
  if (isMelee() && pull) swing(now);
  // After the swings above, so one with no delay lands in the same frame.
  if (strikePending_ && now + kTimeEps >= meleeStrikeTime) strike();
  if (isMelee()) return;

  switch (fireMode) {
    case FireMode::Semi:
      if (pull) firedThisPull_ = false;
      // A pull before the next shot is due waits for it while the trigger stays held.
      if (trigger && !firedThisPull_ && shootDue(now, 1) > 0) firedThisPull_ = true;
      break;
    case FireMode::Auto:
      if (trigger) shootDue(now, kMaxShotsPerFrame);
      break;
    case FireMode::Burst:
      // A pull during a burst is ignored, and a burst once begun runs on after the trigger is
      // released.
      if (pull && burstLeft_ == 0) burstLeft_ = burstCount;
      if (burstLeft_ > 0) {
        // The rounds left are the limit, so a long frame cannot overrun the burst. Three rounds at
        // 10 a second usually take several frames, about 0.2 s from first to last.
        burstLeft_ -= shootDue(now, burstLeft_);
        if (ammo <= 0) burstLeft_ = 0;  // an empty magazine ends the burst (and has started a reload)
      }
      break;
  }
}

}  // namespace kit
