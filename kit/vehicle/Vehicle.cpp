/*
 * Drives a car by simple kinematics and carries its driver. start takes the figures from the
 * catalogue, finds the body and seats the driver; update then reads his controls and splits the
 * frame into short steps, each of which steers, changes the speed, turns, pushes the body out of
 * walls and slides it forward. Collision treats the body box as a row of capsules lying along the
 * car. Seating switches off parts of the driver and records what it changed, so release can put
 * back just that, and getOut parks the car, releases him and looks for free ground beside it.
 */
#include "kit/vehicle/Vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/vehicle/VehicleCatalogue.h"
#include "kit/view/IronSights.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerCamera.h"
#include "kit/view/PlayerModel.h"

namespace kit {

KRV_REGISTER(Vehicle, engine::Component)

void Vehicle::reflect(engine::TypeBuilder<Vehicle>& t) {
  // The driven property is worked out from other state, so its setter ignores whatever is written
  // to it.
  t.field("catalogueIndex", &Vehicle::catalogueIndex)
      .field("topSpeed", &Vehicle::topSpeed)
      .field("reverseSpeed", &Vehicle::reverseSpeed)
      .field("acceleration", &Vehicle::acceleration)
      .field("braking", &Vehicle::braking)
      .field("turnRadius", &Vehicle::turnRadius)
      .field("grip", &Vehicle::grip)
      .field("rollingDrag", &Vehicle::rollingDrag)
      .field("handbrakeDeceleration", &Vehicle::handbrakeDeceleration)
      .field("handbrakeTurn", &Vehicle::handbrakeTurn)
      .field("steerSpeed", &Vehicle::steerSpeed)
      .field("steerReturn", &Vehicle::steerReturn)
      .field("wheelRadius", &Vehicle::wheelRadius)
      .field("wheelBase", &Vehicle::wheelBase)
      .field("seatedHeight", &Vehicle::seatedHeight)
      .field("body", &Vehicle::body)
      .field("driver", &Vehicle::driver)
      .field("seat", &Vehicle::seat)
      .field("frontWheels", &Vehicle::frontWheels)
      .field("engineSound", &Vehicle::engineSound)
      .field("skidSound", &Vehicle::skidSound)
      .field("speed", &Vehicle::speed)
      .field("steer", &Vehicle::steer)
      .field("throttle", &Vehicle::throttle)
      .field("brake", &Vehicle::brake)
      .field("handbrake", &Vehicle::handbrake)
      .field("sliding", &Vehicle::sliding)
      .field("wheelSpin", &Vehicle::wheelSpin)
      .field("parked", &Vehicle::parked)
      .property<bool>("driven", [](const Vehicle& v) { return v.driven(); }, [](Vehicle&, const bool&) {})
      .op("getOut", &Vehicle::getOut);
}

namespace {
namespace m = engine::math;
using engine::Vec3;

constexpr float kMaxStep = 1.f / 120.f;  // seconds: the longest step the motion is worked out over
constexpr int kMaxSteps = 240;           // a frame longer than two seconds is cut short
constexpr float kSkin = 0.02f;           // metres kept between the body and what it meets
constexpr float kGroundClearance = 0.15f;  // metres under the body's capsules
constexpr float kStopped = 0.05f;        // m/s: slower than this counts as standing
constexpr float kSlideStart = 3.f;       // m/s: the handbrake slides the tyres above this
constexpr float kShallowHit = 0.5f;      // into-the-wall share below which the car turns along the wall
constexpr float kWallTurnRate = 240.f;   // degrees per second the car turns along a wall it scrapes
constexpr float kDoorGap = 0.25f;        // metres between the body and the driver who steps out
// Each capsule costs a sweep in every pass of move, so their number is capped.
constexpr int kMaxCapsules = 4;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// For divisors and sizes: zero and negative values fall back as well as non-finite ones.
float positive(float v, float fallback) { return std::isfinite(v) && v > 0.f ? v : fallback; }
float unit(float v) { return std::clamp(finiteOr(v, 0.f), 0.f, 1.f); }
Vec3 flat(Vec3 v) {
  v.y = 0.f;
  return v;
}
}  // namespace

bool Vehicle::driven() const { return seated_ && !parked && isActiveAndEnabled(); }

// Climbs from the collider through its parents, so a part nested deep in a car still finds it. The
// nearest Vehicle wins, and the result is null when there is none.
Vehicle* Vehicle::of(const engine::Collider& collider) {
  for (engine::Transform* t = &collider.transform(); t; t = t->parent())
    if (auto* v = t->gameObject().getComponent<Vehicle>()) return v;
  return nullptr;
}

// The wider of the tightest circle and the one the grip can hold at this speed, v² / grip. With a
// radius of 5.5 and a grip of 8, 5 m/s would allow 3.1 m and gets 5.5, while 20 m/s needs 50 m.
float Vehicle::turningRadius(float v) const {
  const float tightest = positive(turnRadius, 5.5f);
  return std::max(tightest, v * v / positive(grip, 8.f));
}

// ---- lifecycle ----

void Vehicle::start() {
  // A negative index means the car keeps the figures set on the component.
  if (catalogueIndex >= 0) {
    if (const VehicleStats* s = engine().service<VehicleCatalogue>().vehicle(catalogueIndex)) {
      topSpeed = s->topSpeed;
      reverseSpeed = s->reverseSpeed;
      acceleration = s->acceleration;
      braking = s->braking;
      turnRadius = s->turnRadius;
      grip = s->grip;
    } else {
      log("error: Vehicle on " + gameObject().path() + ": " + VehicleCatalogue::kFile + " has no entry " +
          std::to_string(catalogueIndex) + "; it keeps the scene's figures");
    }
  }
  if (!body) body = gameObject().getComponentInChildren<engine::BoxCollider>();
  if (!body) {
    log("error: Vehicle on " + gameObject().path() + " has no BoxCollider for its body; it stays where it is");
    return;
  }
  // Whatever else rides on it is not in the body's way.
  for (engine::Collider* c : gameObject().getComponentsInChildren<engine::Collider>(true))
    if (c != body.get()) engine::Physics::ignoreCollision(engine(), *body, *c);
  // Must stay after the body check, because seatDriver uses the body without testing it.
  if (driver && !parked) seatDriver();
}

// The driver gets his parts back but is left where he sits; only getOut moves him beside the car.
// After getOut this does nothing, as release returns when nobody is seated.
void Vehicle::onDisable() { release(); }

void Vehicle::update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f) return;  // paused: it stands as it is
  const Controls c = controls();
  throttle = c.throttle;
  brake = c.brake;
  handbrake = c.handbrake;
  // Cleared once per frame rather than per step, so a slide in one step marks the whole frame for
  // the skid sound.
  sliding = false;
  if (!parked && body) {
    // At 60 frames a second this gives 2 steps of 1/120 s. The small amount taken off keeps a
    // rounding error from turning an exact 2 into 3.
    const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep - 1e-4f)), 1, kMaxSteps);
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) step(c, h);
  }
  // After the steps, so the driver sits where the car ended up this frame.
  if (seated_) placeDriver();
  showMotion();
}

// ---- driving ----

Vehicle::Controls Vehicle::controls() const {
  Controls c;
  c.handbrake = parked;
  const InputRecord* in = input_.get();
  // Without a driver in control the pedals are neutral, and a moving car rolls out on its drag.
  if (!driven() || !in || (player_ && (player_->dead || player_->restarting))) return c;
  const float y = std::clamp(finiteOr(in->moveY, 0.f), -1.f, 1.f);
  // Stick and trigger add up to one pedal: 0.6 and 0.7 give 1.3, cut to 1.
  c.throttle = unit(std::max(y, 0.f) + unit(in->rightTrigger));
  c.brake = unit(std::max(-y, 0.f) + unit(in->leftTrigger));
  c.steer = std::clamp(finiteOr(in->moveX, 0.f), -1.f, 1.f);
  c.handbrake = in->jumpHold;
  return c;
}

// Gives the speed after h seconds without storing it. The handbrake overrides both pedals;
// otherwise the meaning of a pedal depends on whether the car rolls forward, rolls back or stands.
float Vehicle::nextSpeed(const Controls& c, float h) const {
  const float v = speed;
  const float top = std::max(0.f, finiteOr(topSpeed, 0.f)), back = std::max(0.f, finiteOr(reverseSpeed, 0.f));
  const float accel = std::max(0.f, finiteOr(acceleration, 0.f)) * h;
  const float stop = std::max(0.f, finiteOr(braking, 0.f)) * h;
  const float drag = std::max(0.f, finiteOr(rollingDrag, 0.f)) * h;
  if (c.handbrake) return m::moveTowards(v, 0.f, std::max(0.f, finiteOr(handbrakeDeceleration, 0.f)) * h);
  // With both pedals down, the one that slows the car wins: the brake when rolling forward, the
  // throttle when rolling back. Stopping ends at exactly 0, so a brake held on from 10 m/s first
  // halts the car and then, from the standing case below, drives it backwards.
  if (v > kStopped) {
    // Rolling forward: the brake stops it (reverse comes from standing), the throttle drives it on.
    if (c.brake > 0.f) return std::max(0.f, v - stop * c.brake);
    if (c.throttle > 0.f) return std::min(top, v + accel * c.throttle);
    return std::max(0.f, v - drag);
  }
  if (v < -kStopped) {
    if (c.throttle > 0.f) return std::min(0.f, v + stop * c.throttle);
    if (c.brake > 0.f) return std::max(-back, v - accel * c.brake);
    return std::min(0.f, v + drag);
  }
  // Standing, the stronger pedal picks the direction; equal pedals cancel out and the drag removes
  // what speed is left.
  if (c.throttle > c.brake) return std::min(top, v + accel * c.throttle);
  if (c.brake > c.throttle) return std::max(-back, v - accel * c.brake);
  return m::moveTowards(v, 0.f, drag);
}

void Vehicle::step(const Controls& c, float h) {
  // The wheels turn in towards the control and come back to the middle at their own rates.
  const bool returning = std::abs(c.steer) < std::abs(steer) || c.steer * steer < 0.f;
  // Steering across to the other side counts as returning until the wheels pass the middle: from
  // 0.8 with the control at -1, steerReturn applies down to 0 and steerSpeed after it.
  const float rate = std::max(0.f, finiteOr(returning ? steerReturn : steerSpeed, 0.f));
  steer = m::moveTowards(steer, c.steer, rate * h);
  // Changed before the turn and the move, so both use the same new speed.
  speed = nextSpeed(c, h);
  if (c.handbrake && std::abs(speed) > kSlideStart) sliding = true;

  // A standing car does not turn, however far its wheels are over.
  if (steer != 0.f && std::abs(speed) > 1e-4f) {
    // Along an arc of the speed's radius; backing up turns the other way, as a car does.
    float turn = speed / turningRadius(std::abs(speed)) * steer * h * m::kRad2Deg;
    if (sliding) turn *= std::max(1.f, finiteOr(handbrakeTurn, 1.f));
    transform().setRotation(m::angleAxis(turn, m::up()) * transform().rotation());
  }
  depenetrate();  // a turn may swing a corner into a wall
  move(m::normalized(flat(transform().forward())) * (speed * h));
}

// Measures the body box in world space and fits the row of capsules to it. False means there is no
// usable shape, such as a box of no width or one standing on end, and the callers then leave the
// car where it is.
bool Vehicle::shape(Shape& s) const {
  if (!body) return false;
  const engine::Transform& t = body->transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  const Vec3 half = glm::abs(body->size) * scale * 0.5f;
  s.centre = t.position() + t.rotation() * (body->center * scale);
  s.ahead = m::normalized(flat(t.forward()));
  s.side = m::normalized(flat(t.right()));
  if (s.ahead == Vec3(0.f) || s.side == Vec3(0.f) || half.x <= 0.f || half.z <= 0.f) return false;
  // Limits the radius so that the capsules clear the ground and low kerbs. With a box centre 0.7 m
  // up and a half width of 0.9, the radius is 0.7 - 0.15 = 0.55.
  const float above = s.centre.y - transform().position().y - kGroundClearance;
  s.radius = std::clamp(std::min(half.x, above), 0.05f, std::max(0.05f, half.z));
  s.halfWidth = half.x;
  s.halfLength = half.z;
  // The rounded ends reach just to the front and back of the box. For the same 0.9 and 0.55, the
  // remaining 0.35 of half width needs one more capsule, so the count is 2.
  s.halfSegment = std::max(0.f, half.z - s.radius);
  // Side by side, each touching the next, across the whole width.
  s.count = std::clamp(1 + static_cast<int>(std::ceil((half.x - s.radius) / s.radius - 1e-4f)), 1, kMaxCapsules);
  return true;
}

void Vehicle::capsule(const Shape& s, int i, Vec3& p1, Vec3& p2) const {
  const float spread = std::max(0.f, s.halfWidth - s.radius);
  // Spreads the capsules evenly so the outer two touch the sides of the box: a spread of 0.6 with
  // three gives -0.6, 0 and 0.6. A single one sits in the middle, which also avoids dividing by
  // zero.
  const float across = s.count == 1 ? 0.f : -spread + 2.f * spread * static_cast<float>(i) / static_cast<float>(s.count - 1);
  const Vec3 c = s.centre + s.side * across;
  p1 = c - s.ahead * s.halfSegment;
  p2 = c + s.ahead * s.halfSegment;
}

// Needs a body; update takes no steps without one. The body itself is left out, or each query
// would find it first.
engine::QueryFilter Vehicle::filter() const {
  const engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  return {world.layers().collisionMask(body->gameObject().layer()), engine::QueryTriggers::Ignore, body.get()};
}

// Pushes the car sideways out of what it overlaps, one contact at a time. Each push can cause or
// cure another overlap, so everything is tested again, up to four times.
void Vehicle::depenetrate() {
  Shape s;
  if (!shape(s)) return;
  engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  const engine::QueryFilter f = filter();
  for (int pass = 0; pass < 4; ++pass) {
    const engine::Contact* deepest = nullptr;
    Vec3 push(0.f);
    for (int i = 0; i < s.count; ++i) {
      Vec3 p1, p2;
      capsule(s, i, p1, p2);
      world.capsuleContacts(contacts_, p1, p2, s.radius, f);
      for (const engine::Contact& k : contacts_) {
        // Floors and ceilings have no horizontal normal and are passed over, so the car is not
        // lifted.
        const Vec3 out = m::normalized(flat(k.normal));
        if (k.depth > 1e-4f && out != Vec3(0.f) && (!deepest || k.depth > deepest->depth)) {
          deepest = &k;
          push = out * (k.depth + 1e-4f);
        }
      }
      if (deepest) break;  // the list is reused by the next capsule: push out of this one first
    }
    if (!deepest) return;
    transform().translate(push);
    // The shape is measured once, so its centre has to follow the push for the next pass to test
    // the new place.
    s.centre += push;
  }
}

// Sweeps the whole row along the motion, stops short of the nearest hit and carries on with what
// is left along the wall. Three passes are enough to meet one wall, slide into a second and
// settle.
void Vehicle::move(Vec3 motion) {
  engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  const engine::QueryFilter f = filter();
  Vec3 remaining = flat(motion);
  for (int pass = 0; pass < 3; ++pass) {
    Shape s;
    const float length = m::magnitude(remaining);
    // Measured again in each pass, since the last one moved the car and may have turned it.
    if (length < 1e-6f || !shape(s)) return;
    const Vec3 dir = remaining / length;
    std::optional<engine::RaycastHit> nearest;
    for (int i = 0; i < s.count; ++i) {
      Vec3 p1, p2;
      capsule(s, i, p1, p2);
      // Looks one skin further than it will go, so the car never ends a move closer to a wall
      // ahead than the gap allows.
      auto hit = world.sweepCapsule(p1, p2, s.radius, dir, length + kSkin, f);
      if (hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
    }
    if (!nearest) {
      transform().translate(remaining);
      return;
    }
    // A hit at 0.05 m allows 0.03 of travel. One already inside the gap gives 0, not a step
    // backwards.
    const float travel = std::clamp(nearest->distance - kSkin, 0.f, length);
    transform().translate(dir * travel);
    const Vec3 n = m::normalized(flat(nearest->normal));
    // A purely vertical normal offers no wall to slide along, so the car stops.
    if (n == Vec3(0.f)) {
      speed = 0.f;
      return;
    }
    // What went into the wall is lost; the share along it stays. A glancing hit turns the car
    // along the wall, so a scrape slides on instead of grinding to a halt.
    const Vec3 going = s.ahead * (speed < 0.f ? -1.f : 1.f);
    const float into = glm::dot(going, -n);
    if (into > 0.f) {
      // into is the share of the heading that points at the wall, and the root is the share along
      // it: at 0.6 the car keeps 0.8, so 10 m/s becomes 8.
      speed *= std::sqrt(std::max(0.f, 1.f - into * into));
      sliding = true;
      const Vec3 along = m::normalized(going + n * into);
      // Below 0.5 the car meets the wall at less than 30 degrees. Steeper hits cost speed but do
      // not turn it.
      if (into < kShallowHit && along != Vec3(0.f)) {
        const float angle = m::signedAngle(going, along, m::up());
        // 240 / 120 = 2 degrees at most for each hit, so the car swings round over several steps
        // instead of snapping to the wall.
        const float most = kWallTurnRate * kMaxStep;
        transform().setRotation(m::angleAxis(std::clamp(angle, -most, most), m::up()) * transform().rotation());
      }
    }
    const Vec3 left = dir * (length - travel);
    remaining = left - n * glm::dot(left, n);
    // Head-on, taking out the part into the wall leaves nothing to slide with, and the move ends.
    if (glm::dot(remaining, dir) <= 1e-6f) return;
  }
}

void Vehicle::showMotion() {
  // In degrees per second: 10 m/s on wheels of 0.35 m is about 1637.
  wheelSpin = speed / positive(wheelRadius, 0.35f) * m::kRad2Deg;
  // The wheel angle that fits the tightest circle: atan(2.8 / 5.5) is about 27 degrees at full
  // steer.
  const float lock = std::atan(positive(wheelBase, 2.8f) / positive(turnRadius, 5.5f)) * m::kRad2Deg;
  for (const auto& w : frontWheels)
    if (w) w->transform().setLocalRotation(m::euler(0.f, steer * lock, 0.f));
  // His walker is switched off while he sits, so its motion values have to be filled in from here.
  if (seated_ && walker_) {
    // NPCs read the driver's walker: he moves as fast as his car.
    walker_->speed = std::abs(speed);
    walker_->velocity = m::normalized(flat(transform().forward())) * speed;
    walker_->moving = std::abs(speed) > 0.1f;
  }
  if (engineSound && engineSound->clip) {
    const float top = positive(topSpeed, 1.f);
    // Runs from 0.8 standing to 2 at top speed; half of it gives 1.4.
    engineSound->pitch = 0.8f + 1.2f * std::min(1.f, std::abs(speed) / top);
    if (driven() && !engineSound->isPlaying() && engineSound->isActiveAndEnabled()) engineSound->play();
  }
  if (skidSound && skidSound->clip && skidSound->isActiveAndEnabled()) {
    if (sliding && !skidSound->isPlaying()) skidSound->play();
    else if (!sliding && skidSound->isPlaying()) skidSound->stop();
  }
}

// ---- the driver ----

void Vehicle::seatDriver() {
  engine::GameObject& d = *driver;
  walker_ = d.getComponent<PlayerWalker>();
  input_ = d.getComponent<InputRecord>();
  player_ = d.getComponent<Player>();
  switchedOff_.clear();
  // Only parts that were on are switched off and listed, so release does not turn on something
  // that was already off before he got in.
  auto off = [this](engine::Component* c) {
    if (!c || !c->enabled()) return;
    c->setEnabled(false);
    switchedOff_.emplace_back(c);
  };
  // Off before the body wakes, so the parts that start by looking for the view camera start
  // only once the driver is out, when the view is his again.
  off(walker_.get());
  off(d.getComponent<IronSights>());
  if (PlayerModel* model = d.getComponent<PlayerModel>()) {
    off(model);
    if (model->model && model->model->activeSelf()) {
      hiddenModel_ = model->model;
      model->model->setActive(false);
    }
  }
  // Kept so that release can give him back the same tag.
  driverTag_ = d.tag();
  d.setTag("Untagged");
  d.setActive(true);
  engine::CharacterMover* capsule = walker_ ? walker_->bodyCapsule.get() : d.getComponent<engine::CharacterMover>();
  if (capsule) {
    // Saved before the seated size overwrites it. The new centre is half the height, so the
    // capsule still stands on his feet.
    capsuleHeight_ = capsule->height;
    capsuleCenter_ = capsule->center;
    capsule->height = positive(seatedHeight, 0.75f);
    capsule->center = Vec3(0.f, capsule->height * 0.5f, 0.f);
  }
  if (walker_) off(walker_->leanCollider.get());
  // Each pair switched off here is listed, so release can make the body solid to him again.
  ignored_.clear();
  for (engine::Collider* c : d.getComponentsInChildren<engine::Collider>(true)) {
    engine::Physics::ignoreCollision(engine(), *body, *c);
    ignored_.emplace_back(c);
  }
  seated_ = true;
  placeDriver();
}

void Vehicle::placeDriver() {
  if (!driver) return;
  const engine::Transform& at = seat ? seat->transform() : transform();
  driver->transform().setPositionAndRotation(at.position(), m::lookRotation(m::normalized(flat(transform().forward()))));
}

// Undoes seatDriver and can be called twice, since the second call finds nobody seated. It leaves
// walker_ set, because getOut still needs it for the capsule and the view.
void Vehicle::release() {
  if (!seated_) return;
  seated_ = false;
  engine::GameObject* d = driver.get();
  if (!d) return;
  d->setTag(driverTag_);
  engine::CharacterMover* capsule = walker_ ? walker_->bodyCapsule.get() : d->getComponent<engine::CharacterMover>();
  if (capsule) {
    capsule->height = capsuleHeight_;
    capsule->center = capsuleCenter_;
  }
  // Out of the car, the body is in the car's way again (a parked car is something to walk round).
  for (const auto& c : ignored_)
    if (c && body) engine::Physics::ignoreCollision(engine(), *body, *c, false);
  ignored_.clear();
  for (const auto& c : switchedOff_)
    if (c) c->setEnabled(true);
  switchedOff_.clear();
  if (hiddenModel_) hiddenModel_->setActive(true);
  hiddenModel_ = nullptr;
  if (walker_) {
    walker_->speed = 0.f;
    walker_->velocity = Vec3(0.f);
    walker_->moving = false;
  }
}

// Tests for a standing body at this spot. The capsule is a little slimmer than the real one and
// starts 5 cm up, so the ground underfoot and a wall just touched do not count. For a radius of
// 0.3 and a height of 1.8 the sphere centres lie at 0.335 and 1.515.
bool Vehicle::clearFor(const Vec3& feet, float radius, float height, const engine::Collider* self) {
  engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
  const int layer = driver ? driver->layer() : 0;
  const engine::QueryFilter f{world.layers().collisionMask(layer), engine::QueryTriggers::Ignore, self};
  const float r = radius * 0.95f;
  const Vec3 low = feet + m::up() * (r + 0.05f), high = feet + m::up() * std::max(r + 0.05f, height - r);
  return world.capsuleContacts(contacts_, low, high, r, f) == 0;
}

void Vehicle::turnViewTo(const engine::Quat& heading, const Vec3& feet) {
  MouseLook* look = walker_ ? walker_->mouseLook.get() : nullptr;
  if (!look) return;
  // The view starts from the rig's rotation (and keeps it as its base once started).
  look->transform().setPositionAndRotation(feet + m::up() * walker_->standEyeHeight, heading);
  look->originalRotation = heading;
  // Left-over look angles and recoil would be added to the new heading and turn the view away from
  // it.
  look->rotationX = look->rotationY = look->recoilX = look->recoilY = look->horizontalDelta = 0.f;
  look->xQuaternion = look->yQuaternion = m::identity();
  if (PlayerCamera* cam = look->gameObject().getComponentInChildren<PlayerCamera>(true))
    cam->movingTime = static_cast<float>(engine().now());
}

void Vehicle::getOut() {
  if (parked) return;
  parked = true;
  // Steps no longer run once parked, so these would otherwise keep their last values; update still
  // shows the motion, which now straightens the front wheels.
  speed = steer = throttle = brake = wheelSpin = 0.f;
  handbrake = true;
  sliding = false;
  if (engineSound) engineSound->stop();
  if (skidSound) skidSound->stop();
  if (!seated_) return;
  const Vec3 seatAt = seat ? seat->transform().position() : transform().position();
  // Before the capsule is measured: until then it has the seated height, and the free-space test
  // would accept places too low to stand in.
  release();
  engine::GameObject* d = driver.get();
  if (!d) return;
  engine::CharacterMover* capsule = walker_ ? walker_->bodyCapsule.get() : d->getComponent<engine::CharacterMover>();
  const float r = capsule ? capsule->radius * std::max(std::abs(d->transform().lossyScale().x), std::abs(d->transform().lossyScale().z)) : 0.4f;
  const float height = capsule ? capsule->height * std::abs(d->transform().lossyScale().y) : 1.8f;
  const engine::Quat heading = m::lookRotation(m::normalized(flat(transform().forward())));
  Shape s;
  Vec3 feet = transform().position();
  if (shape(s)) {
    // Beside the driver's door, else the other door, behind the car or ahead of it.
    const float ground = transform().position().y;
    const Vec3 centre(s.centre.x, ground, s.centre.z);
    const float along = glm::dot(seatAt - centre, s.ahead);
    // The side of the car the seat lies on, with the middle counted as left.
    const float hisSide = glm::dot(seatAt - centre, s.side) <= 0.f ? -1.f : 1.f;
    // For a half width of 0.9 and a radius of 0.3 he stands 1.45 m from the middle. The gap
    // matters because the body blocks him again after release, and without it the car itself could
    // fail the test.
    const float out = s.halfWidth + r + kDoorGap, end = s.halfLength + r + kDoorGap;
    const Vec3 places[] = {centre + s.ahead * along + s.side * (hisSide * out),
                           centre + s.ahead * along - s.side * (hisSide * out), centre - s.ahead * end,
                           centre + s.ahead * end};
    // If no place is free he still gets out, at his own door.
    feet = places[0];
    for (const Vec3& p : places)
      if (clearFor(p, r, height, capsule)) {
        feet = p;
        break;
      }
  }
  d->transform().setPositionAndRotation(feet, heading);
  // Last, so the view starts above his final position and faces the way the car does.
  turnViewTo(heading, feet);
}

}  // namespace kit
