/*
 * Passes a hit on one part up to the character it belongs to, naming itself as the part struck.
 * When that hit kills and counts as a head-shot, CharacterDamage calls back countHeadShot.
 */
#include "kit/damage/BodyPart.h"

#include "engine/core/Engine.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/damage/DetachedSound.h"

namespace kit {

KRV_REGISTER(BodyPart, engine::Component)

void BodyPart::reflect(engine::TypeBuilder<BodyPart>& t) {
  t.field("headShotSound", &BodyPart::headShotSound)
      .field("headShotCounted", &BodyPart::headShotCounted)
      .op("Hit", &BodyPart::Hit)
      .op("PlayerShot", &BodyPart::PlayerShot);
}

// Looked up afresh on each call, starting with the part's own object, so a part moved under
// another parent follows it.
CharacterDamage* BodyPart::character() const {
  for (engine::Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<CharacterDamage>()) return c;
  return nullptr;
}

void BodyPart::Hit(int amount) {
  CharacterDamage* c = character();
  if (!c) {
    log("error: BodyPart " + gameObject().path() + " belongs to no character");
    return;
  }
  c->applyDamage(static_cast<float>(amount), nullptr, false, this);
}

// The player is passed on as the attacker, which lets the hit count as a head-shot; one from Hit
// never does.
void BodyPart::PlayerShot(int amount) {
  CharacterDamage* c = character();
  engine::GameObject* player = engine().findWithTag("Player");
  if (!c || !player) {
    log("error: BodyPart " + gameObject().path() + ": PlayerShot needs a character above it and an object tagged Player");
    return;
  }
  c->applyDamage(static_cast<float>(amount), player, false, this);
}

void BodyPart::countHeadShot() {
  // CharacterDamage::headShot reads this flag and refuses a second head-shot on the same part.
  headShotCounted = true;
  // From an object of its own: the character, this part with it, goes at the end of the frame.
  if (headShotSound) DetachedSound::play(engine(), headShotSound, transform().position(), "HeadShotSound");
}

}  // namespace kit
