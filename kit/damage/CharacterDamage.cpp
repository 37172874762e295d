/*
 * Takes hits, lowers hit points and carries out a death. Every way of hitting ends in
 * applyDamage(HitInfo), which checks the hit, lets the hooks change it, subtracts it and, if that
 * kills, settles the head-shot before calling die. The hooks and the head-shot range are shared by
 * the whole class.
 */
#include "kit/damage/CharacterDamage.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "kit/damage/BodyPart.h"

namespace kit {

KRV_REGISTER(CharacterDamage, engine::Component)

void CharacterDamage::reflect(engine::TypeBuilder<CharacterDamage>& t) {
  t.field("hitPoints", &CharacterDamage::hitPoints)
      .field("startingHitPoints", &CharacterDamage::startingHitPoints)
      .field("deadReplacement", &CharacterDamage::deadReplacement)
      .shared("headShotRange", &Shared::headShotRange)
      .op("Hit", &CharacterDamage::Hit)
      .op("PlayerShot", &CharacterDamage::PlayerShot);
}

// Overwrites whatever the scene data held for startingHitPoints.
void CharacterDamage::awake() { startingHitPoints = hitPoints; }

// A null object gives false.
bool CharacterDamage::isPlayerObject(const engine::GameObject* object) {
  for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (t->gameObject().compareTag("Player")) return true;
  return false;
}

// Keeps the part nearest to the struck object while the climb goes on to the character. A part
// with no character above it is dropped, so a null result always comes with a null part.
CharacterDamage* CharacterDamage::struck(engine::Transform& hit, BodyPart*& part) {
  part = nullptr;
  for (engine::Transform* t = &hit; t; t = t->parent()) {
    if (!part) part = t->gameObject().getComponent<BodyPart>();
    if (auto* c = t->gameObject().getComponent<CharacterDamage>()) return c;
  }
  part = nullptr;
  return nullptr;
}

void CharacterDamage::Hit(int amount) { applyDamage(static_cast<float>(amount), nullptr, false, nullptr); }

void CharacterDamage::PlayerShot(int amount) {
  engine::GameObject* player = engine().findWithTag("Player");
  if (!player) {
    log("error: CharacterDamage: PlayerShot needs an object tagged Player");
    return;
  }
  applyDamage(static_cast<float>(amount), player, false, nullptr);
}

void CharacterDamage::applyDamage(float amount, engine::GameObject* attacker, bool isExplosion, BodyPart* bodyPart) {
  HitInfo hit;
  hit.amount = amount;
  hit.attacker = attacker;
  hit.isExplosion = isExplosion;
  hit.bodyPart = bodyPart;
  applyDamage(hit);
}

void CharacterDamage::applyDamage(HitInfo hit) {
  const float amount = hit.amount;
  // NaN compares false with everything, so the sign test alone would let it through.
  if (!std::isfinite(amount) || amount < 0.f) {
    log("error: CharacterDamage on " + gameObject().path() + ": refused a hit of " + std::to_string(amount) +
        " (a hit takes away zero or more hit points)");
    return;
  }
  // Keeps a character that is already dead from running its hooks and leaving a body a second
  // time.
  if (dead()) return;
  if (hit.bodyPart && hit.bodyPart->character() != this) {
    log("error: CharacterDamage on " + gameObject().path() + ": the struck part " + hit.bodyPart->gameObject().path() +
        " belongs to another character; counted as a hit on the whole body");
    // The damage still lands, but without a part the hit can no longer be a head-shot.
    hit.bodyPart = nullptr;
  }
  Shared& sh = shared();
  sh.onHit.run(*this, hit);
  // Checked again because hooks may have changed the amount; a negative one would add hit points.
  // With 30 hit points, a hit of 50 leaves -20 and kills, while one a hook cut to 20 leaves 10.
  if (!std::isfinite(hit.amount) || hit.amount < 0.f) hit.amount = 0.f;
  hitPoints -= hit.amount;
  if (!dead()) return;

  if (headShot(hit, sh.headShotRange)) {
    hit.bodyPart->countHeadShot();
    sh.onHeadShot.run(*this, *hit.bodyPart, hit);
  }
  die(hit);
}

// The attacker is used for the distance only after isPlayerObject has ruled out null. The range
// itself is outside: at the default 15, a shot from 14.9 counts and one from exactly 15 does not.
bool CharacterDamage::headShot(const HitInfo& hit, float range) const {
  const BodyPart* part = hit.bodyPart;
  if (!part || !part->headShotSound || part->headShotCounted) return false;
  if (hit.isExplosion || !isPlayerObject(hit.attacker)) return false;
  const float distance = glm::length(hit.attacker->transform().position() - part->transform().position());
  return distance < range;
}

// The hooks run while the character is still in place, and the body takes its position and
// rotation before it is destroyed. A template without a root is logged, and the character goes all
// the same.
void CharacterDamage::die(const HitInfo& hit) {
  shared().onDeath.run(*this, hit);
  if (deadReplacement) {
    if (deadReplacement->root()) {
      deadReplacement->instantiate(engine(), transform().position(), transform().rotation());
    } else {
      log("error: CharacterDamage on " + gameObject().path() + ": the body template " + deadReplacement->path +
          " is gone; no body left behind");
    }
  }
  engine().destroy(&gameObject());
}

}  // namespace kit
