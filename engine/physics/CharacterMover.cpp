#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(CharacterMover, Collider)

void CharacterMover::reflect(TypeBuilder<CharacterMover>& t) {
  t.field("radius", &CharacterMover::radius)
      .field("height", &CharacterMover::height)
      .field("center", &CharacterMover::center)
      .field("stepOffset", &CharacterMover::stepOffset)
      .field("slopeLimit", &CharacterMover::slopeLimit)
      .field("skinWidth", &CharacterMover::skinWidth)
      .property<bool>("isGrounded", [](const CharacterMover& m) { return m.isGrounded(); },
                      [](CharacterMover&, const bool&) {})
      .property<Vec3>("velocity", [](const CharacterMover& m) { return m.velocity(); },
                      [](CharacterMover&, const Vec3&) {});
}

namespace {
constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-5f;  // metres: motion below this is no motion
const Vec3 kUp(0.f, 1.f, 0.f);

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

CharacterMover::Capsule CharacterMover::capsule() const {
  const Transform& t = transform();
  const Vec3 scale = t.lossyScale();
  // The same capsule as the mover's body in the world: it sweeps what others' rays hit.
  const ScaledCapsule sized = scaledCapsule(shapeDesc(), scale);
  Capsule c;
  c.centre = t.position() + t.rotation() * (center * scale);
  c.radius = sized.radius;
  c.halfSegment = sized.halfSegment;
  return c;
}

bool CharacterMover::walkable(const Vec3& n) const {
  float limit = std::clamp(std::isfinite(slopeLimit) ? slopeLimit : 45.f, 0.f, 90.f);
  return n.y >= std::cos(limit * math::kDeg2Rad) - 1e-4f;
}

std::optional<RaycastHit> CharacterMover::sweep(const Capsule& c, const Vec3& dir, float distance,
                                                const QueryFilter& f) {
  Vec3 half = kUp * c.halfSegment;
  return engine().service<PhysicsWorld>().sweepCapsule(c.centre - half, c.centre + half, c.radius, dir, distance, f);
}

void CharacterMover::classify(const RaycastHit& h, const Capsule& c) {
  // By where it touched: under the lower cap's centre is below, over the upper one's above.
  float y = h.point.y - c.centre.y;
  if (y < -c.halfSegment - c.radius * 0.1f || h.normal.y > 0.7f) {
    flags_ |= Below;
    grounded_ = true;
  } else if (y > c.halfSegment + c.radius * 0.1f || h.normal.y < -0.7f) {
    flags_ |= Above;
  } else {
    flags_ |= Sides;
  }
}

Vec3 CharacterMover::slide(Capsule c, const Vec3& motion, bool sideways, const QueryFilter& f) {
  const float skin = std::max(0.f, std::isfinite(skinWidth) ? skinWidth : 0.f);
  Vec3 remaining = motion;
  const Vec3 wanted = math::normalized(motion);
  for (int i = 0; i < kSlideIterations; ++i) {
    float len = glm::length(remaining);
    if (len < kTiny) break;
    Vec3 dir = remaining / len;
    auto hit = sweep(c, dir, len + skin, f);
    if (!hit) {
      c.centre += remaining;
      break;
    }
    float travel = std::clamp(hit->distance - skin, 0.f, len);
    c.centre += dir * travel;
    classify(*hit, c);
    Vec3 n = hit->normal;
    // Walking never rides up what it touches (edges, walls, slopes): that is the step's job,
    // which knows stepOffset and slopeLimit. The normal is made level.
    if (sideways) {
      n.y = 0.f;
      n = math::normalized(n);
      if (n == Vec3(0.f)) break;
    }
    Vec3 left = dir * (len - travel);
    remaining = left - n * glm::dot(left, n);
    // Never slide back against the wanted motion: that is how corners make a capsule jitter.
    if (glm::dot(remaining, wanted) <= 0.f) break;
  }
  return c.centre;
}

Vec3 CharacterMover::surfaceNormal(const RaycastHit& h, const Capsule& c, const QueryFilter& f) {
  // A capsule resting on an edge touches it with a slanted normal; the face under the
  // contact tells a step's top from a slope.
  Vec3 toward(h.point.x - c.centre.x, 0.f, h.point.z - c.centre.z);
  Vec3 origin = h.point + math::normalized(toward) * 0.02f + kUp * 0.05f;
  auto face = engine().service<PhysicsWorld>().rayCast(origin, -kUp, 0.1f, f);
  return face ? face->normal : h.normal;
}

bool CharacterMover::walk(Capsule& c, const Vec3& sideways, float vertical, float lift, const QueryFilter& f) {
  // Step: lift by up to `lift`, walk, then come down by the lift and any fall; what was
  // at most stepOffset high is then under the capsule and it lands on top of it.
  const float skin = std::max(0.f, std::isfinite(skinWidth) ? skinWidth : 0.f);
  const float feet = c.centre.y - c.halfSegment - c.radius;
  float lifted = 0.f;
  if (lift > 0.f) {
    auto up = sweep(c, kUp, lift + skin, f);
    lifted = up ? std::clamp(up->distance - skin, 0.f, lift) : lift;
    c.centre.y += lifted;
  }
  c.centre = slide(c, sideways, true, f);
  float down = lifted + std::max(0.f, -vertical);
  if (down <= kTiny) return true;
  auto hit = sweep(c, -kUp, down + skin, f);
  if (!hit) {
    c.centre.y -= down;
    return true;
  }
  c.centre.y -= std::clamp(hit->distance - skin, 0.f, down);
  if (lift > 0.f) {
    // Measured from the ground it stood on (a skin below its feet) to where it came down.
    // A rounded bottom perched on an edge touches that edge, so a tall step is caught too.
    float rise = hit->point.y - (feet - skin);
    if (rise > lift + 0.01f || !walkable(surfaceNormal(*hit, c, f))) return false;
  }
  classify(*hit, c);
  return true;
}

void CharacterMover::depenetrate(Capsule& c, const QueryFilter& f) {
  PhysicsWorld& world = engine().service<PhysicsWorld>();
  for (int i = 0; i < kSlideIterations; ++i) {
    Vec3 half = kUp * c.halfSegment;
    world.capsuleContacts(contacts_, c.centre - half, c.centre + half, c.radius, f);
    const Contact* deepest = nullptr;
    for (const Contact& k : contacts_)
      if (k.depth > 1e-4f && (!deepest || k.depth > deepest->depth)) deepest = &k;
    if (!deepest) break;
    c.centre += deepest->normal * (deepest->depth + 1e-4f);
  }
}

int CharacterMover::move(const Vec3& motionIn) {
  flags_ = None;
  grounded_ = false;
  Vec3 motion = finite(motionIn) ? motionIn : Vec3(0.f);
  PhysicsWorld& world = engine().service<PhysicsWorld>();
  QueryFilter f{world.layers().collisionMask(gameObject().layer()), QueryTriggers::Ignore, this};

  Capsule c = capsule();
  const Vec3 start = c.centre;
  depenetrate(c, f);

  Vec3 sideways(motion.x, 0.f, motion.z);
  if (motion.y > 0.f) c.centre = slide(c, Vec3(0.f, motion.y, 0.f), false, f);

  float step = std::isfinite(stepOffset) ? std::max(0.f, stepOffset) : 0.f;
  const bool stepping = step > 0.f && motion.y <= 0.f && glm::length(sideways) > kTiny;
  const int flagsBefore = flags_;
  Capsule walked = c;
  if (!stepping || !walk(walked, sideways, motion.y, step, f)) {
    // Too high, or too steep to stand on: walk again at floor height, where it blocks.
    flags_ = flagsBefore;
    grounded_ = false;
    walked = c;
    walk(walked, sideways, motion.y, 0.f, f);
  }
  c = walked;

  Transform& t = transform();
  Vec3 offset = c.centre - capsule().centre;
  t.setPosition(t.position() + offset);
  world.syncCollider(*this);
  double dt = engine().time().deltaTime;
  velocity_ = dt > 0 ? (c.centre - start) / static_cast<float>(dt) : Vec3(0.f);
  return flags_;
}

}  // namespace engine
