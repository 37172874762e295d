/*
 * Runs the player's frame and its death. While alive, update derives the aiming flag, then handles
 * pause, use and pointer capture in that order; once dead it drives the fade and keeps the pointer
 * free. Damage enters through ApplyDamage, which leads to die when the points run out, and die
 * schedules ReloadScene. Use presses and hits are passed on through the hook lists shared by the
 * class.
 */
#include "kit/player/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Effects.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/player/InputRecord.h"
#include "kit/player/PlayerWalker.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/ShotRay.h"
#include "kit/weapons/WeaponSet.h"

namespace kit {

KRV_REGISTER(Player, engine::Component)

void Player::reflect(engine::TypeBuilder<Player>& t) {
  t.field("hitPoints", &Player::hitPoints)
      .field("maxHitPoints", &Player::maxHitPoints)
      .field("weaponObj", &Player::weaponObj)
      .field("removeRoot", &Player::removeRoot)
      .field("deathFadeTime", &Player::deathFadeTime)
      .field("deathFade", &Player::deathFade)
      .field("useDistance", &Player::useDistance)
      .field("moveOrderDistance", &Player::moveOrderDistance)
      .field("pauseButton", &Player::pauseButton)
      .field("resumeButton", &Player::resumeButton)
      .field("menuPanels", &Player::menuPanels)
      .field("zoomed", &Player::zoomed)
      .field("dead", &Player::dead)
      .field("restarting", &Player::restarting)
      .field("deathTime", &Player::deathTime)
      .op("Hit", &Player::Hit)
      .op("Heal", &Player::Heal)
      .privateOp("ReloadScene", &Player::ReloadScene);
}

InputRecord* Player::input() const { return input_.get(); }
PlayerWalker* Player::walker() const { return walker_.get(); }

void Player::requestPointerCapture(engine::Engine& engine, bool captured) {
  engine.service<engine::Input>().setPointerCaptured(captured);
}

void Player::awake() {
  input_ = getComponent<InputRecord>();
  walker_ = getComponent<PlayerWalker>();
  // The maximum is repaired first because a bad hitPoints is then replaced by it.
  if (!std::isfinite(maxHitPoints) || maxHitPoints <= 0.f) maxHitPoints = 1000.f;
  if (!std::isfinite(hitPoints)) hitPoints = maxHitPoints;
}

void Player::start() {
  if (removeRoot) transform().setParent(nullptr, true);
}

// update no longer runs to settle the capture, so the pointer has to be let go here.
void Player::onDisable() { requestPointerCapture(engine(), false); }

void Player::ApplyDamage(float amount, engine::GameObject* attacker) {
  // A NaN let through would make hitPoints NaN, and the test for death could then never succeed; a
  // negative amount would heal past the maximum.
  if (!std::isfinite(amount) || amount < 0.f) {
    log("error: Player on " + gameObject().path() + ": refused a hit of " + std::to_string(amount) +
        " (a hit takes away zero or more hit points)");
    return;
  }
  if (dead) return;
  hitPoints -= amount;
  // The view shakes with the hit: a tenth of the health bar is about a degree.
  if (amount > 0.f && maxHitPoints > 0.f)
    engine().service<engine::Effects>().shake(std::clamp(10.f * amount / maxHitPoints, 0.3f, 3.f), 0.25f);
  // Hooks run before the test for death, so on a killing hit they see the reduced points with dead
  // still false.
  shared().onDamage.run(*this, amount, attacker);
  if (hitPoints <= 0.f) die();
}

void Player::Hit(int amount) { ApplyDamage(static_cast<float>(amount), nullptr); }

void Player::Heal(int amount) {
  if (dead || amount <= 0) return;
  // From 950 of 1000, a heal of 100 ends at 1000.
  hitPoints = std::min(maxHitPoints, hitPoints + static_cast<float>(amount));
}

void Player::die() {
  // Set first, as it makes ApplyDamage ignore later hits, so a second reload is not scheduled.
  dead = true;
  restarting = true;
  zoomed = false;
  deathTime = static_cast<float>(engine().now());
  log("Player: died; the level restarts after the fade");
  if (deathFade) {
    deathFade->gameObject().setActive(true);
    deathFade->color.w = 0.f;
  }
  // The string has to match the op name registered in reflect. A negative or non-finite fade time
  // becomes a delay of 0.
  invoke("ReloadScene", std::max(0.f, std::isfinite(deathFadeTime) ? deathFadeTime : 0.f));
}

void Player::ReloadScene() {
  // The level starts over from the scene file; nothing about the death is stored.
  engine().loadScene(engine().sceneName());
}

bool Player::panelShown() const {
  for (const auto& p : menuPanels)
    if (p && p->activeInHierarchy()) return true;
  return false;
}

void Player::pauseOrResume() {
  // Resume is tried first and excludes pause, so one press never clicks both buttons when both are
  // active.
  if (resumeButton && resumeButton->gameObject().activeInHierarchy()) resumeButton->click();
  else if (pauseButton && pauseButton->gameObject().activeInHierarchy()) pauseButton->click();
}

void Player::use() {
  engine::Camera* cam = input_ && input_->cam ? input_->cam.get() : engine::Camera::main(engine());
  if (!cam) return;
  const engine::Ray ray = cam->viewportPointToRay({0.5f, 0.5f});
  // One ray serves both purposes. With the defaults of 2.5 and 50, an NPC hit at 2 m goes to
  // onUse, while the same NPC at 10 m is just a surface and its hit point becomes a move order. So
  // does a bare wall at 2 m.
  const float reach = std::max(useDistance, moveOrderDistance);
  auto hit = ShotRay::nearest(engine(), ray.origin, ray.direction, reach, engine::kDefaultRaycastLayers,
                              &transform());
  if (!hit) return;
  if (hit->distance <= useDistance) {
    engine::GameObject* target = nullptr;
    // Climbs from the object hit to the nearest match, so a hit on a child part finds the
    // character or tagged object above it.
    for (engine::Transform* t = &hit->transform(); t && !target; t = t->parent())
      if (t->gameObject().getComponent<CharacterDamage>() || t->gameObject().compareTag("Usable")) target = &t->gameObject();
    if (target) {
      shared().onUse.run(*this, *target, *hit);
      return;
    }
  }
  if (hit->distance <= moveOrderDistance) {
    shared().onMoveOrder.run(*this, hit->point);
  }
}

void Player::update() {
  const InputRecord* in = input_.get();
  if (dead) {
    // With a fade time of 1.2, the image is at 0.25 alpha 0.3 seconds after death. A time of 0 or
    // less goes straight to black and avoids the division.
    const float fade = deathFadeTime > 0.f ? (static_cast<float>(engine().now()) - deathTime) / deathFadeTime : 1.f;
    if (deathFade) deathFade->color.w = std::clamp(fade, 0.f, 1.f);
    requestPointerCapture(engine(), false);
    return;
  }
  const WeaponSet* set = weaponObj ? weaponObj->getComponent<WeaponSet>() : nullptr;
  const Weapon* weapon = set ? set->current() : nullptr;
  zoomed = in && in->zoomHold && weapon && weapon->ready() && !(walker_ && walker_->sprinting);

  if (in && (in->pausePress || in->menuPress)) pauseOrResume();
  const bool useHeld = in && in->useHold;
  if (useHeld && !useWasHeld_ && engine().time().timeScale > 0) use();
  // Updated even while time is stopped, so a use control pressed during a pause and held through
  // the resume does not count as a new press.
  useWasHeld_ = useHeld;
  // Comes after pauseOrResume so that a time scale or panel already changed by that click counts
  // in this same frame.
  requestPointerCapture(engine(), engine().time().timeScale > 0 && !panelShown());
}

}  // namespace kit
