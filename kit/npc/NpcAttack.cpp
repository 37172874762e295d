/*
 * Turns a call to `Fire` into one ray shot, its damage and its visible and audible effects. `Fire`
 * checks the rate limit, picks a scattered direction, casts the ray, shows the effects up to the
 * end point and then hands a struck surface to `hit`. The behaviour on the same object supplies
 * the aim point, target and layer mask. `update` only hides the flash and tracer again, timed from
 * `lastShotTime`.
 */
#include "kit/npc/NpcAttack.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/Npc.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/weapons/ShotRay.h"

namespace kit {

KRV_REGISTER(NpcAttack, engine::Component)

void NpcAttack::reflect(engine::TypeBuilder<NpcAttack>& t) {
  t.field("damage", &NpcAttack::damage)
      .field("npcDamage", &NpcAttack::npcDamage)
      .field("fireRate", &NpcAttack::fireRate)
      .field("range", &NpcAttack::range)
      .field("spread", &NpcAttack::spread)
      .field("spreadPerMetre", &NpcAttack::spreadPerMetre)
      .field("movingSpread", &NpcAttack::movingSpread)
      .field("muzzleFlash", &NpcAttack::muzzleFlash)
      .field("flashTime", &NpcAttack::flashTime)
      .field("tracer", &NpcAttack::tracer)
      .field("tracerTime", &NpcAttack::tracerTime)
      .field("fireSound", &NpcAttack::fireSound)
      .field("fireVolume", &NpcAttack::fireVolume)
      .field("shotsFired", &NpcAttack::shotsFired)
      .field("hitsLanded", &NpcAttack::hitsLanded)
      .field("lastShotTime", &NpcAttack::lastShotTime)
      .field("lastShotEnd", &NpcAttack::lastShotEnd)
      .op("Fire", &NpcAttack::Fire);
}

namespace {
constexpr float kMovingSpeed = 0.5f;  // metres per second: a target faster than this is moving
constexpr float kPi = 3.14159265f;
constexpr float kTimeEps = 1e-5f;

Player* playerOf(engine::Transform& t) {
  // Starts at the struck object itself and climbs, so a collider on a child of the player still
  // finds him.
  for (engine::Transform* p = &t; p; p = p->parent())
    if (auto* player = p->gameObject().getComponent<Player>()) return player;
  return nullptr;
}
}  // namespace

void NpcAttack::awake() {
  npc_ = getComponent<Npc>();
  // A source separate from the voice, so the pitch set by `speak` does not touch the shot sound.
  shotFx_ = gameObject().addComponent<engine::audio::AudioSource>();
  shotFx_->playOnAwake = false;
  shotFx_->spatialBlend = 1.f;
  shotFx_->dopplerLevel = 0.f;
  shotFx_->maxDistance = 60.f;
  shotFx_->rolloffMode = engine::audio::RolloffMode::Linear;
  // Both may be active in the scene; they stay hidden until the first shot.
  if (muzzleFlash) muzzleFlash->setActive(false);
  if (tracer) tracer->setActive(false);
}

void NpcAttack::update() {
  // A negative value means no effect is showing, so idle frames stop here.
  if (effectsUntil_ < 0.f) return;
  const float now = static_cast<float>(engine().now());
  const float since = now - lastShotTime;
  if (muzzleFlash && since >= flashTime) muzzleFlash->setActive(false);
  if (tracer && since >= tracerTime) tracer->setActive(false);
  if (now >= effectsUntil_) effectsUntil_ = -1.f;
}

bool NpcAttack::targetMoving(const Npc& npc) const {
  // Another NPC as target takes precedence; the player's speed is not looked at then, even if that
  // NPC has no agent.
  if (const Npc* other = npc.TargetAIComponent.get()) {
    const engine::NavMeshAgent* a = other->agent.get();
    return a && engine::math::magnitude(a->velocity()) > kMovingSpeed;
  }
  const PlayerWalker* w = npc.playerWalker.get();
  // The walker's speed counts only while the target belongs to the player object.
  return w && npc.target && npc.playerObj && npc.target->isChildOf(npc.playerObj->transform()) && w->speed > kMovingSpeed;
}

engine::Vec3 NpcAttack::aimDirection(const Npc& npc, const engine::Vec3& from, const engine::Vec3& to) const {
  const engine::Vec3 offset = to - from;
  const float distance = engine::math::magnitude(offset);
  // An aim point on top of the eye gives no direction to normalise, so the shot follows the NPC's
  // facing.
  const engine::Vec3 ahead = distance > 1e-4f ? offset / distance : npc.transform().forward();
  // With the defaults, a moving target 20 m away gives 1 + 0.05 * 20 + 2.5 = 4.5 degrees. Negative
  // settings count as 0, and the 45 degree cap keeps the tangent below at 1 or less.
  const float cone = std::clamp(std::max(0.f, spread) + std::max(0.f, spreadPerMetre) * distance +
                                    (targetMoving(npc) ? std::max(0.f, movingSpread) : 0.f),
                                0.f, 45.f);
  // A random direction inside the cone, even over its disc.
  engine::Random& rnd = engine().random();
  // The square root spreads shots evenly over the disc's area; a plain random radius would crowd
  // them toward the centre.
  const float radius = std::tan(cone * engine::math::kDeg2Rad) * std::sqrt(rnd.value());
  const float turn = 2.f * kPi * rnd.value();
  engine::Vec3 side = glm::cross(engine::math::up(), ahead);
  // Aiming straight up or down makes the cross product vanish, and normalising it would fail, so a
  // fixed axis stands in.
  if (engine::math::magnitude(side) < 1e-4f) side = engine::math::right();
  side = glm::normalize(side);
  const engine::Vec3 lift = glm::cross(ahead, side);
  return glm::normalize(ahead + side * (radius * std::cos(turn)) + lift * (radius * std::sin(turn)));
}

void NpcAttack::Fire() {
  Npc* npc = npc_.get();
  if (!npc || !isActiveAndEnabled()) return;
  const float now = static_cast<float>(engine().now());
  // A rate of 4 allows a shot every 0.25 s; the small tolerance keeps rounding from refusing one
  // that is just due. A rate of 0 or less lifts the limit.
  if (fireRate > 0.f && now - lastShotTime < 1.f / fireRate - kTimeEps) return;
  // Set before the ray is cast, so a miss uses up the interval as well.
  lastShotTime = now;
  ++shotsFired;

  const engine::Vec3 from = npc->eyePoint();
  const engine::Vec3 dir = aimDirection(*npc, from, npc->lastVisibleTargetPosition);
  // An infinite or NaN range becomes 0, not unlimited reach.
  const float reach = std::isfinite(range) ? std::max(0.f, range) : 0.f;
  const auto nearest = ShotRay::nearest(engine(), from, dir, reach, npc->searchMask, &npc->transform());
  const engine::Vec3 end = nearest ? nearest->point : from + dir * reach;
  lastShotEnd = end;
  showEffects(from, end, now);
  if (nearest) hit(*npc, *nearest);
}

void NpcAttack::hit(Npc& npc, const engine::RaycastHit& h) {
  engine::Transform& struckAt = h.transform();
  // The player is tried first and ends the method, so one shot cannot also damage him as a
  // character.
  if (Player* player = playerOf(struckAt)) {
    ++hitsLanded;
    player->ApplyDamage(std::max(0.f, damage), &npc.gameObject());
    return;
  }
  BodyPart* part = nullptr;
  if (CharacterDamage* character = CharacterDamage::struck(struckAt, part)) {
    ++hitsLanded;
    character->applyDamage(std::max(0.f, npcDamage), &npc.gameObject(), false, part);
  }
}

void NpcAttack::showEffects(const engine::Vec3& from, const engine::Vec3& to, float now) {
  // The longer time decides: 0.06 and 0.05 keep `update` working for 0.06 s after the shot.
  effectsUntil_ = now + std::max(flashTime, tracerTime);
  if (muzzleFlash) muzzleFlash->setActive(true);
  if (tracer) {
    const engine::Vec3 start = muzzleFlash ? muzzleFlash->transform().position() : from;
    const engine::Vec3 span = to - start;
    const float length = engine::math::magnitude(span);
    // A span this short is not drawn, which also keeps the division by length away from zero.
    if (length > 0.05f) {
      engine::Transform& t = tracer->transform();
      t.setPositionAndRotation(start + span * 0.5f, engine::math::lookRotation(span / length));
      const engine::Vec3 s = t.localScale();
      const engine::Vec3 parent = t.parent() ? t.parent()->lossyScale() : engine::Vec3(1.f);
      // Takes the tracer to be one unit long along z and cancels the parent's scale: a 12 m shot
      // under a parent scaled by 2 needs a local z of 6. The floor avoids dividing by zero.
      t.setLocalScale({s.x, s.y, length / std::max(parent.z, 1e-4f)});
      tracer->setActive(true);
    }
  }
  if (fireSound && shotFx_ && shotFx_->isActiveAndEnabled()) shotFx_->playOneShot(fireSound, std::clamp(fireVolume, 0.f, 1.f));
}

}  // namespace kit
