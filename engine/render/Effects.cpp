/*
 * Keeps bounded pools of particles, tracers and bullet marks plus one camera shake, and advances
 * them in game time. The effect calls fill the pools; run() then ages and moves the particles,
 * drops what has expired and refills the budget that limits impact sprays. When full, particles
 * and marks overwrite their oldest entry, while tracers are unordered and overwrite an arbitrary
 * one. The shake is stored as a strength and a time left, from which shakeRotation() works out the
 * turn on demand.
 */
#include "engine/render/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/QualitySettings.h"

namespace engine {

namespace {
constexpr int kEffectsOrder = 300;  // after navigation and animation: effects start where things are this frame
constexpr float kGravity = 9.81f;
}  // namespace

Effects::Effects(Engine& engine) : engine_(engine) {
  particles_.reserve(kMaxParticles);
  tracers_.reserve(kMaxTracers);
  marks_.reserve(kMaxMarks);
  engine.addSystem(*this, Phase::Systems, kEffectsOrder);
}

// The engine must outlive this object, since it is used here to unregister.
Effects::~Effects() { engine_.removeSystem(*this); }

float Effects::random01() {
  // The unsigned arithmetic is meant to wrap. Dropping the low 8 bits leaves 24, which a float
  // holds exactly, so the result runs from 0 up to but not including 1.
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / 16777216.f;
}

void Effects::emit(const Particle& p) {
  if (particles_.size() < kMaxParticles) {
    particles_.push_back(p);
    return;
  }
  // Full: the one emitted longest ago gives way, so the newest shots always show. The pool is a
  // ring from `oldest_`, so this is one write however full it is.
  particles_[oldest_] = p;
  // `oldest_` leaves 0 only while the pool is full, and run() puts it back to 0 before removing
  // anything, so the push above always appends in emission order.
  oldest_ = (oldest_ + 1) % kMaxParticles;
}

void Effects::spray(const Vec3& at, const Vec3& normal, int count, const Particle& kind, float speed, float spread) {
  const Vec3 n = math::normalized(normal);
  for (int i = 0; i < count; ++i) {
    const Vec3 jitter(random01() * 2.f - 1.f, random01() * 2.f - 1.f, random01() * 2.f - 1.f);
    Particle p = kind;
    // Starting 2 cm out along the normal keeps new particles from beginning in the surface itself.
    p.position = at + n * 0.02f;
    // The speed factor runs from 0.5 to just under 1.5, so sparks given 5 leave at 2.5 to 7.5 m/s.
    // Life varies by 0.6 to 1.4 and size by 0.7 to 1.3 in the same way.
    p.velocity = math::normalized(n + jitter * spread) * speed * (0.5f + random01());
    p.life = kind.life * (0.6f + 0.8f * random01());
    p.size = kind.size * (0.7f + 0.6f * random01());
    emit(p);
  }
}

void Effects::muzzleFlash(const Vec3& at, const Vec3& direction, float scale) {
  const Vec3 d = math::normalized(direction);
  // A bright core and a flame reaching forward.
  Particle core;
  core.position = at;
  core.color = Vec4(1.f, 0.85f, 0.45f, 1.f);
  core.size = 0.22f * scale;
  core.life = 0.05f;
  emit(core);
  Particle flame = core;
  flame.position = at + d * 0.1f * scale;
  flame.velocity = d * 2.f;
  flame.color = Vec4(1.f, 0.55f, 0.15f, 0.9f);
  flame.size = 0.16f * scale;
  flame.life = 0.06f;
  emit(flame);
  // A wisp of smoke that lingers.
  Particle smoke;
  smoke.position = at + d * 0.05f;
  smoke.velocity = d * 0.4f + Vec3(0.f, 0.3f, 0.f);
  smoke.color = Vec4(0.6f, 0.6f, 0.6f, 0.35f);
  smoke.size = 0.12f * scale;
  // At scale 1 the wisp widens from 0.12 m to about 0.42 m over its 0.6 s; this growth does not
  // follow `scale`.
  smoke.grow = 0.5f;
  smoke.life = 0.6f;
  smoke.blend = Blend::Cover;
  emit(smoke);
}

void Effects::tracer(const Vec3& from, const Vec3& to) {
  Tracer t{from, to, 0.f, 0.06f};
  if (tracers_.size() < kMaxTracers) tracers_.push_back(t);
  else tracers_[static_cast<size_t>(seed_ % kMaxTracers)] = t;
}

void Effects::impact(const Vec3& at, const Vec3& normal, Surface surface, const GameObject* hit, bool hole) {
  // The weaker the device, the fewer impacts spray particles; the hole is always made.
  const bool spraying = budget_ >= 1.f;
  // One impact costs one unit however many particles it sprays, and flesh draws on the same budget
  // as hard surfaces.
  if (spraying) budget_ -= 1.f;
  if (surface == Surface::Flesh) {
    if (spraying) {
      Particle blood;
      blood.color = Vec4(0.55f, 0.02f, 0.02f, 0.9f);
      blood.size = 0.07f;
      blood.gravity = 1.f;
      blood.life = 0.5f;
      blood.blend = Blend::Cover;
      spray(at, normal, 10, blood, 2.5f, 0.8f);
      Particle mist = blood;
      mist.color = Vec4(0.6f, 0.05f, 0.05f, 0.5f);
      mist.size = 0.2f;
      mist.grow = 0.6f;
      mist.gravity = 0.1f;
      mist.life = 0.3f;
      spray(at, normal, 2, mist, 0.4f, 0.5f);
    }
    return;
  }
  if (spraying) {
    // Metal gives 12 sparks and no dust, concrete 6 sparks and dust, wood and dirt dust alone.
    const bool sparks = surface == Surface::Metal || surface == Surface::Concrete;
    if (sparks) {
      Particle spark;
      spark.color = Vec4(1.f, 0.8f, 0.35f, 1.f);
      spark.size = 0.03f;
      spark.gravity = 0.6f;
      spark.life = 0.25f;
      spray(at, normal, surface == Surface::Metal ? 12 : 6, spark, 5.f, 0.7f);
    }
    if (surface != Surface::Metal) {
      Particle dust;
      const Vec4 tint = surface == Surface::Wood   ? Vec4(0.55f, 0.4f, 0.25f, 0.6f)
                        : surface == Surface::Dirt ? Vec4(0.45f, 0.37f, 0.28f, 0.6f)
                                                   : Vec4(0.7f, 0.68f, 0.64f, 0.6f);
      dust.color = tint;
      dust.size = 0.12f;
      dust.grow = 0.8f;
      dust.gravity = 0.05f;
      dust.life = 0.8f;
      dust.blend = Blend::Cover;
      spray(at, normal, 5, dust, 0.8f, 0.6f);
    }
  }
  if (!hole || (hit && hit->tag() == "NoHitMark")) return;
  Mark m;
  m.position = at;
  m.normal = math::normalized(normal);
  m.size = surface == Surface::Metal ? 0.05f : 0.08f;
  if (marks_.size() < kMaxMarks) {
    marks_.push_back(m);
  } else {
    // Marks are never erased singly, so once the ring is full `nextMark_` always names the oldest.
    marks_[nextMark_] = m;
    nextMark_ = (nextMark_ + 1) % kMaxMarks;
  }
}

void Effects::shake(float degrees, float seconds) {
  // The comparisons are negated so that NaN is turned away along with zero and negative values.
  if (!(degrees > 0.f) || !(seconds > 0.f)) return;
  // The strength fades linearly: a 4 degree shake of 1 s with 0.25 s left counts as 1 degree, so a
  // new one of 2 degrees replaces it and one of 0.5 is ignored.
  const float now = shakeLength_ > 0.f ? shakeDegrees_ * shakeLeft_ / shakeLength_ : 0.f;
  if (degrees < now) return;
  shakeDegrees_ = std::min(degrees, 10.f);
  shakeLength_ = shakeLeft_ = std::min(seconds, 3.f);
}

Quat Effects::shakeRotation() const {
  if (!(shakeLeft_ > 0.f)) return math::identity();
  // Time left is above 0 only after shake() has stored a length above 0, so this never divides by
  // zero.
  const float a = shakeDegrees_ * shakeLeft_ / shakeLength_;
  const double t = clock_;
  // Two wobbles at unrelated rates, so the shake never settles into a pattern.
  const float pitch = a * static_cast<float>(std::sin(t * 2.0 * 3.14159265 * 23.0));
  const float yaw = a * 0.7f * static_cast<float>(std::sin(t * 2.0 * 3.14159265 * 17.0 + 1.3));
  return math::euler(pitch, yaw, 0.f);
}

void Effects::run(Engine& engine, Phase) {
  const auto dt = static_cast<float>(engine.time().deltaTime);
  clock_ += dt;
  const float perSecond = static_cast<float>(QualitySettings::current(engine).effectsPerSecond);
  // Saved budget is capped at a quarter second's worth but never below 1, or a low rate could not
  // save up a whole impact: 40 per second caps at 10, 2 per second at 1.
  budget_ = std::min(budget_ + perSecond * dt, std::max(perSecond * 0.25f, 1.f));
  shakeLeft_ = std::max(0.f, shakeLeft_ - dt);
  // Oldest first again, and the dead dropped without reordering the living, so the ring's order
  // (which particle gives way next) stays the order they were emitted in.
  std::rotate(particles_.begin(), particles_.begin() + static_cast<std::ptrdiff_t>(oldest_), particles_.end());
  oldest_ = 0;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= kGravity * p.gravity * dt;
    // Covering particles slow at a rate of 2 per second, additive ones at 0.4. The clamp stops a
    // long frame, over 0.5 s for covering ones, from reversing the velocity.
    p.velocity *= std::max(0.f, 1.f - 2.f * dt * (p.blend == Blend::Cover ? 1.f : 0.2f));  // air drag
    p.position += p.velocity * dt;
    p.size += p.grow * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  for (size_t i = 0; i < tracers_.size();) {
    tracers_[i].age += dt;
    if (tracers_[i].age >= tracers_[i].life) {
      // The last tracer fills the gap and `i` stays put, so the moved one is still aged this
      // frame.
      tracers_[i] = tracers_.back();
      tracers_.pop_back();
      continue;
    }
    ++i;
  }
}

}  // namespace engine
