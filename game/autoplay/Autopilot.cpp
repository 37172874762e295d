#include "game/autoplay/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Image.h"
#include "game/flow/GameManager.h"
#include "game/flow/Game_Time.h"
#include "game/flow/LevelChoice.h"
#include "game/flow/levelmanager.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/minimap/MiniMap.h"
#include "kit/player/Player.h"
#include "kit/vehicle/Vehicle.h"
#include "kit/view/MouseLook.h"

namespace game {

namespace {

using engine::Vec3;
namespace m = engine::math;

// Every name the pilot may hold, so that it can hand all of them back.
const char* const kButtons[] = {"Fire", "Zoom", "Forward", "Back", "Left", "Right", "Go Back", "Sprint"};
const char* const kAxes[] = {"Joystick Move X", "Joystick Move Y", "Mouse X", "Mouse Y"};

constexpr float kTurnRate = 180.f;      // degrees a second a steady thumb turns the view
constexpr float kReaction = 0.6f;       // seconds from an enemy coming into sight to the first shot
constexpr float kPullEvery = 0.25f;     // seconds between trigger pulls: a thumb taps about four a second
constexpr float kFightRange = 20.f;     // metres: closer than this the pilot stands and shoots
constexpr float kShootRange = 25.f;     // metres: beyond this a pistol's shot is mostly wasted, and rounds are few
constexpr float kSightRange = 75.f;     // metres: further off no one is picked out on a phone's screen
constexpr float kEyeHeight = 1.5f;      // an enemy's eyes, for the cover test
constexpr float kChest = 1.25f, kHead = 1.7f;
constexpr float kHeadShotRange = 6.f;  // metres: closer than this the head is big enough to aim at

float wrap180(float deg) {
  deg = std::fmod(deg + 180.f, 360.f);
  if (deg < 0) deg += 360.f;
  return deg - 180.f;
}

float yawOf(const Vec3& v) { return std::atan2(v.x, v.z) * m::kRad2Deg; }

/// The first point of a path from `p` on, `p` being somewhere along it: the end of the leg it is
/// nearest (a path planned a moment ago starts where the mover stood then, behind him now).
size_t ahead(const std::vector<Vec3>& path, const Vec3& p) {
  size_t leg = 0;
  float best = 1e30f;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const glm::vec2 a(path[i].x, path[i].z), b(path[i + 1].x, path[i + 1].z), q(p.x, p.z);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-6f ? std::clamp(glm::dot(q - a, ab) / len2, 0.f, 1.f) : 0.f;
    const float d = glm::length(q - (a + ab * t));
    if (d < best) {
      best = d;
      leg = i;
    }
  }
  return std::min(leg + 1, path.size());
}
float pitchOf(const Vec3& v) { return std::atan2(v.y, std::hypot(v.x, v.z)) * m::kRad2Deg; }

}  // namespace

Autopilot::Autopilot(engine::Engine& engine) : engine_(engine) {
  enemies_.reserve(64);
  hits_.reserve(32);
  path_.corners.reserve(64);
  corners_.reserve(64);
  line_.reserve(64);
  arrows_.reserve(64);
  passed_.reserve(64);
  seen_.reserve(64);
  approached_.reserve(64);
}

Autopilot::~Autopilot() { release(); }

template <class T>
T* Autopilot::find(engine::Ref<T>& kept, float& soughtAt) {
  if (kept && kept->isActiveAndEnabled()) return kept.get();
  if (clock_ - soughtAt < 0.5f) return nullptr;
  soughtAt = clock_;
  kept = engine_.findObjectOfType<T>();
  return kept.get();
}

void Autopilot::release() {
  engine::Input& in = engine_.service<engine::Input>();
  for (const char* b : kButtons) in.setScriptButton(b, false);
  for (const char* a : kAxes) in.setScriptAxis(a, 0.f);
}

void Autopilot::press(const char* button, bool held) { engine_.service<engine::Input>().setScriptButton(button, held); }

bool Autopilot::panelUp(const char* path) const {
  const engine::GameObject* go = engine_.findPath(path);
  return go && go->activeInHierarchy();
}

Autopilot::Outcome Autopilot::outcome() const {
  if (panelUp("/HUD/WinPanel")) return Outcome::Won;
  if (panelUp("/HUD/FailPanel")) return Outcome::Lost;
  const engine::GameObject* body = engine_.findPath("/Player/fpsbody");
  const kit::Player* player = body ? body->getComponent<kit::Player>() : nullptr;
  if (player && player->dead) return Outcome::Lost;
  return Outcome::Playing;
}

Autopilot::Report Autopilot::report() const {
  Report r;
  const LevelChoice choice = LevelChoice::read(engine_.store());
  r.mode = choice.mode;
  r.level = choice.level;
  r.outcome = outcome();
  if (const auto* time = engine_.findObjectOfType<Game_Time>()) {
    const size_t i = static_cast<size_t>(choice.level);
    r.limit = i < time->play_time.size() ? time->play_time[i] : time->PT;
  }
  r.timeUsed = killedAtUsed_ >= 0 ? killedAtUsed_ : played_;
  auto& level = engine_.sharedValues<levelmanager::Shared>();
  r.kills = level.Enemykill;
  r.target = level.Totalkill;
  r.headShots = engine_.sharedValues<GameManager::Shared>().totalHeadShot;
  if (const engine::GameObject* stars = engine_.findPath("/HUD/WinPanel/Stars")) {
    for (size_t i = 0; i < stars->transform().childCount(); ++i)
      if (stars->transform().child(i)->gameObject().activeSelf()) ++r.stars;
  }
  if (const engine::GameObject* body = engine_.findPath("/Player/fpsbody"))
    if (const auto* player = body->getComponent<kit::Player>()) r.hitPoints = std::max(0.f, player->hitPoints);
  return r;
}

void Autopilot::noteProgress() {
  if (killedAtUsed_ >= 0) return;
  // Game time runs from the briefing's START; the countdown counts the same seconds.
  played_ += engine_.time().deltaTime;
  auto& level = engine_.sharedValues<levelmanager::Shared>();
  if (level.Totalkill > 0 && level.Enemykill >= level.Totalkill) killedAtUsed_ = played_;
}

void Autopilot::tapBackKey() {
  // Down for a frame, up for a frame: a key press, as Escape or a pad's B gives it.
  if (backHeld_) {
    press("Go Back", false);
    backHeld_ = false;
  } else if (clock_ - backKeyAt_ > 0.25f) {
    press("Go Back", true);
    backHeld_ = true;
    backKeyAt_ = clock_;
  }
}

void Autopilot::step(float dt) {
  clock_ += dt;
  engine::Input& in = engine_.service<engine::Input>();
  noteProgress();
  for (const char* a : kAxes) in.setScriptAxis(a, 0.f);
  for (const char* b : kButtons)
    if (std::string_view(b) != "Go Back") in.setScriptButton(b, false);
  if (outcome() != Outcome::Playing) {
    press("Go Back", false);
    return;
  }
  // The briefing, the hint card and a pause panel all go away with the back key.
  if (backHeld_ || panelUp("/HUD/BriefingPanel") || panelUp("/HUD/HelpPanel") || panelUp("/HUD/PausePanel")) {
    tapBackKey();
    return;
  }
  if (const engine::GameObject* bar = engine_.findPath("/HUD/Health"))
    if (const auto* image = bar->getComponent<engine::ui::Image>()) health_ = image->fillAmount();
  if (clock_ - healthSampledAt_ >= 1.f) {
    healthBefore_ = health_;
    healthSampledAt_ = clock_;
  }
  if (panelUp("/Player/Vehicle/CarCanvas")) {
    drive(dt);
    return;
  }
  onFoot(dt);
}

bool Autopilot::targetBlip(Vec3& at) const {
  // The change point is the one target blip on the map; where it sits on the map is where it is.
  const engine::GameObject* mapObject = engine_.findPath("/HUD/MiniMap");
  const auto* map = mapObject && mapObject->activeInHierarchy() ? mapObject->getComponent<kit::MiniMap>() : nullptr;
  if (!map) return false;
  for (const kit::MiniMap::Blip& b : map->blips()) {
    const kit::MiniMapMarker* marker = b.marker.get();
    if (!marker || marker->icon != "target") continue;
    at = const_cast<kit::MiniMapMarker*>(marker)->gameObject().transform().position();
    return true;
  }
  return false;
}

bool Autopilot::guidance(const Vec3& feet, float reach, Vec3& goal) {
  // The yellow arrows on the street: a player knows one by its look (a shaft and a head).
  if (!arrowsFound_) {
    arrowsFound_ = true;
    std::vector<engine::Transform*> open;
    for (engine::GameObject* root : engine_.roots()) open.push_back(&root->transform());
    while (!open.empty()) {
      engine::Transform* t = open.back();
      open.pop_back();
      bool shaft = false, head = false;
      for (size_t i = 0; i < t->childCount(); ++i) {
        const std::string& name = t->child(i)->gameObject().name();
        shaft = shaft || name == "Shaft";
        head = head || name == "Head";
        open.push_back(t->child(i));
      }
      if (shaft && head) arrows_.emplace_back(&t->gameObject());
    }
  }
  const engine::Camera* cam = engine::Camera::main(engine_);
  const Vec3 eye = cam ? cam->transform().position() : feet + Vec3(0.f, kEyeHeight, 0.f);
  const engine::GameObject* next = nullptr;
  float nearest = 1e9f;
  for (const engine::Ref<engine::GameObject>& kept : arrows_) {
    const engine::GameObject* a = kept.get();
    if (!a || !a->activeInHierarchy() || std::find(passed_.begin(), passed_.end(), a) != passed_.end()) continue;
    const Vec3 at = a->transform().position();
    const float d = std::hypot(at.x - feet.x, at.z - feet.z);
    Vec3 along = a->transform().forward();
    along.y = 0;
    // Reached: from here the way is where it points. Come up to from behind and then left well
    // behind the way it points (gone by wide, in a fight): done with too, though it shows the way
    // no more.
    const float ahead = glm::dot(Vec3(feet.x - at.x, 0.f, feet.z - at.z), along);
    const bool approached = std::find(approached_.begin(), approached_.end(), a) != approached_.end();
    if (ahead < 0.f && !approached) approached_.push_back(a);
    if (d < reach || (approached && ahead > 5.f)) {
      passed_.push_back(a);
      if (d < reach && glm::length(along) > 1e-3f) way_ = m::normalized(along);
      continue;
    }
    // One seen once is remembered (a player knows where the arrow round the corner was); those in
    // sight come first.
    const bool seen = d < 150.f && inSight(eye, *a, at + Vec3(0.f, 0.3f, 0.f));
    const bool known = seen || std::find(seen_.begin(), seen_.end(), a) != seen_.end();
    if (seen && std::find(seen_.begin(), seen_.end(), a) == seen_.end()) seen_.push_back(a);
    if (!known) continue;
    const float rank = seen ? d : d + 1000.f;
    if (rank >= nearest) continue;
    nearest = rank;
    next = a;
  }
  if (next) {
    goal = next->transform().position();
    return true;
  }
  if (glm::length(way_) < 0.5f) return false;
  // No arrow in sight: on the way the last one showed, as far as the street goes.
  const engine::NavHit hit = engine_.service<engine::Navigation>().mesh().raycast(feet, feet + way_ * 60.f);
  goal = hit.hit ? hit.position - way_ * 1.f : feet + way_ * 60.f;
  return true;
}

void Autopilot::planDrive(const Vec3& from, const Vec3& goal, float dt) {
  lineAge_ += dt;
  if (lineAge_ < 0.4f && m::distance(goal, lineGoal_) < 2.f) return;
  lineAge_ = 0;
  lineGoal_ = goal;
  engine_.service<engine::Navigation>().mesh().findPath(from, goal, path_);
  line_.clear();
  line_.push_back(from);
  if (path_.status == engine::NavPathStatus::Invalid) {
    line_.push_back(goal);
    return;
  }
  // The walker's path hugs the inside of every turn, a hand's width off the building's corner
  // (round a block's corner in a few short steps: one turn for a car); the car takes the turn
  // wider, out in the crossing.
  corners_.clear();
  int merged = 1;
  for (size_t i = 0; i < path_.corners.size(); ++i) {
    const Vec3& p = path_.corners[i];
    const bool last = i + 1 == path_.corners.size();
    if (i > 1 && !last && m::distance(p, corners_.back()) < 4.f) {
      ++merged;
      corners_.back() += (p - corners_.back()) / static_cast<float>(merged);
      continue;
    }
    merged = 1;
    corners_.push_back(p);
  }
  const auto& c = corners_;
  for (size_t i = 1; i < c.size(); ++i) {
    Vec3 p = c[i];
    if (i + 1 < c.size()) {
      Vec3 back = c[i - 1] - c[i], on = c[i + 1] - c[i];
      back.y = on.y = 0;
      if (glm::length(back) > 0.1f && glm::length(on) > 0.1f) {
        back = m::normalized(back);
        on = m::normalized(on);
        const Vec3 inside = back + on;
        if (glm::length(inside) > 0.3f) {
          const float ease = std::min({4.f, 0.5f * glm::length(c[i - 1] - c[i]), 0.5f * glm::length(c[i + 1] - c[i])});
          p -= m::normalized(inside) * ease;
        }
      }
    }
    line_.push_back(p);
  }
}

void Autopilot::drive(float dt) {
  const kit::Vehicle* car = find(car_, carSoughtAt_);
  const engine::GameObject* body = engine_.findPath("/Player/fpsbody");
  if (!car || !body) return;
  const engine::Transform& ct = car->transform();
  const Vec3 feet = ct.position();
  Vec3 heading = ct.forward();
  heading.y = 0;
  heading = glm::length(heading) > 1e-3f ? m::normalized(heading) : Vec3(0.f, 0.f, 1.f);
  // Just at the wheel (the briefing put away): standing still is not being stuck yet.
  if (clock_ - droveAt_ > 0.25f) {
    lastFeet_ = feet;
    carStillSince_ = clock_;
  }
  droveAt_ = clock_;
  if (dt > 0) speed_ = glm::dot(feet - lastFeet_, heading) / dt;
  // Stuck against something: back off a little, steering the other way.
  if (m::distance(feet, lastFeet_) > 0.02f) carStillSince_ = clock_;
  lastFeet_ = feet;

  Vec3 goal;
  const bool known = targetBlip(goal) || guidance(feet, 9.f, goal);
  if (!known) {
    press("Forward", true);
    return;
  }
  planDrive(feet, goal, dt);

  // Aim at a point a little way down the driving line: further the faster it goes.
  const float look = std::clamp(std::fabs(speed_) * 0.8f, 6.f, 16.f);
  Vec3 aim = line_.back(), from = feet;
  float left = look, turnAhead = 0, cornerIn = 1e9f;
  const size_t first = ahead(line_, feet);
  size_t i = first;
  for (; i < line_.size(); ++i) {
    const float seg = std::hypot(line_[i].x - from.x, line_[i].z - from.z);
    if (seg >= left) {
      aim = from + (line_[i] - from) * (left / seg);
      break;
    }
    // A sharp turn is driven to its (eased) corner before the wheel goes over: cutting it
    // would put the car's side into the building on the inside.
    if (i + 1 < line_.size() && seg > 2.5f) {
      Vec3 in = line_[i] - from, out = line_[i + 1] - line_[i];
      in.y = out.y = 0;
      if (glm::length(out) > 0.5f && glm::dot(m::normalized(in), m::normalized(out)) < 0.85f) {
        aim = line_[i];
        break;
      }
    }
    left -= seg;
    from = line_[i];
  }
  // The next real turn ahead: how sharp, and how far.
  float run = 0;
  Vec3 at = feet;
  for (size_t k = first; k + 1 < line_.size() && run < 60.f; ++k) {
    run += std::hypot(line_[k].x - at.x, line_[k].z - at.z);
    at = line_[k];
    Vec3 in = line_[k] - line_[k - 1], out = line_[k + 1] - line_[k];
    in.y = out.y = 0;
    if (glm::length(in) < 0.5f || glm::length(out) < 0.5f) continue;
    const float turn = std::acos(std::clamp(glm::dot(m::normalized(in), m::normalized(out)), -1.f, 1.f)) * m::kRad2Deg;
    if (turn > 30.f) {
      turnAhead = turn;
      cornerIn = run;
      break;
    }
  }
  Vec3 to = aim - feet;
  to.y = 0;
  const float bearing = glm::length(to) > 1e-3f ? wrap180(yawOf(to) - yawOf(heading)) : 0.f;
  const float toGoal = std::hypot(goal.x - feet.x, goal.z - feet.z);

  if (clock_ < reverseUntil_) {
    press("Back", true);
    press(bearing > 0 ? "Left" : "Right", true);
    return;
  }
  if (clock_ - carStillSince_ > 1.5f) {
    reverseUntil_ = clock_ + 1.f;
    carStillSince_ = clock_ + 1.f;
  }
  // Slow enough for the turn ahead (or a goal behind): a driver brakes before the crossing.
  float safe = car->topSpeed;
  if (turnAhead > 0) {
    const float turnSpeed = turnAhead > 100.f ? 5.f : turnAhead > 60.f ? 7.f : 10.f;
    safe = std::sqrt(turnSpeed * turnSpeed + 2.f * car->braking * 0.7f * std::max(0.f, cornerIn - 4.f));
  }
  if (std::fabs(bearing) > 70.f) safe = std::min(safe, 5.f);
  safe = std::min(safe, std::max(6.f, toGoal * 0.6f));
  if (speed_ > safe + 1.f) press("Back", true);
  else if (speed_ < safe) press("Forward", true);
  if (std::fabs(bearing) > 3.f) press(bearing > 0 ? "Right" : "Left", true);
}

bool Autopilot::inSight(const Vec3& eye, const engine::GameObject& target, const Vec3& point) {
  const Vec3 d = point - eye;
  const float length = glm::length(d);
  if (length < 1e-3f) return true;
  const size_t n = engine::Physics::rayCastAll(engine_, hits_, eye, d / length, length);
  const engine::GameObject* own = engine_.findPath("/Player");
  const engine::Transform* ownT = own ? &own->transform() : nullptr;
  float nearest = length;
  const engine::RaycastHit* first = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const engine::RaycastHit& h = hits_[i];
    if (ownT && h.transform().isChildOf(*ownT)) continue;
    if (h.distance < nearest) {
      nearest = h.distance;
      first = &h;
    }
  }
  return !first || first->transform().isChildOf(target.transform());
}

void Autopilot::lookForEnemies() {
  enemies_.clear();
  const engine::GameObject* mapObject = engine_.findPath("/HUD/MiniMap");
  map_ = mapObject && mapObject->activeInHierarchy() ? mapObject->getComponent<kit::MiniMap>() : nullptr;
  if (!map_) return;
  const engine::Camera* cam = engine::Camera::main(engine_);
  const engine::GameObject* body = engine_.findPath("/Player/fpsbody");
  if (!cam || !body) return;
  const Vec3 eye = cam->transform().position(), feet = body->transform().position();
  for (const kit::MiniMap::Blip& b : map_->blips()) {
    const kit::MiniMapMarker* marker = b.marker.get();
    // Every side that fights the player shows as an enemy ("enemy", or an enemy icon of its own).
    if (!marker || marker->icon.rfind("enemy", 0) != 0) continue;
    engine::GameObject& go = const_cast<kit::MiniMapMarker*>(marker)->gameObject();
    // Falling, he is plain to see on the screen as no one to fight (his body leaves the map).
    if (const auto* damage = go.getComponent<kit::CharacterDamage>(); damage && damage->dead()) continue;
    Seen s;
    s.object = &go;
    s.position = go.transform().position();
    s.distance = m::distance(feet, s.position);
    s.inSight = s.distance < kSightRange && inSight(eye, go, s.position + Vec3(0.f, kChest, 0.f));
    enemies_.push_back(s);
  }
  // In sight first, then the nearest.
  std::sort(enemies_.begin(), enemies_.end(), [](const Seen& a, const Seen& b) {
    if (a.inSight != b.inSight) return a.inSight;
    return a.distance < b.distance;
  });
}

void Autopilot::lookAt(const Vec3& point, float dt, float& yawError, float& pitchError) {
  const engine::Camera* cam = engine::Camera::main(engine_);
  const kit::MouseLook* look = find(look_, lookSoughtAt_);
  yawError = pitchError = 180.f;
  if (!cam || !look) return;
  const Vec3 eye = cam->transform().position(), f = cam->transform().forward();
  const Vec3 d = point - eye;
  yawError = wrap180(yawOf(d) - yawOf(f));
  pitchError = pitchOf(d) - pitchOf(f);
  const float s = look->sensitivity > 1e-4f ? look->sensitivity : 0.12f;
  const float most = kTurnRate * std::max(dt, 1.f / 240.f);
  engine::Input& in = engine_.service<engine::Input>();
  in.setScriptAxis("Mouse X", std::clamp(yawError * 0.5f, -most, most) / s);
  in.setScriptAxis("Mouse Y", std::clamp(pitchError * 0.5f, -most, most) / s);
}

void Autopilot::lookAlong(const Vec3& direction, float dt) {
  const engine::Camera* cam = engine::Camera::main(engine_);
  if (!cam) return;
  float y, p;
  lookAt(cam->transform().position() + Vec3(direction.x, 0.f, direction.z), dt, y, p);
}

void Autopilot::moveTowards(const Vec3& direction) {
  const engine::Camera* cam = engine::Camera::main(engine_);
  if (!cam) return;
  Vec3 f = cam->transform().forward();
  f.y = 0;
  if (glm::length(f) < 1e-3f) return;
  f = m::normalized(f);
  const Vec3 r(f.z, 0.f, -f.x);
  Vec3 d(direction.x, 0.f, direction.z);
  if (glm::length(d) < 1e-3f) return;
  d = m::normalized(d);
  engine::Input& in = engine_.service<engine::Input>();
  in.setScriptAxis("Joystick Move X", glm::dot(d, r));
  in.setScriptAxis("Joystick Move Y", glm::dot(d, f));
}

void Autopilot::walkTo(const Vec3& goal, float dt) {
  const engine::GameObject* body = engine_.findPath("/Player/fpsbody");
  if (!body) return;
  const Vec3 feet = body->transform().position();
  pathAge_ += dt;
  if (pathAge_ > 0.5f || m::distance(goal, pathGoal_) > 2.f) {
    engine_.service<engine::Navigation>().mesh().findPath(feet, goal, path_);
    pathGoal_ = goal;
    pathAge_ = 0;
  }
  Vec3 next = goal;
  if (path_.status != engine::NavPathStatus::Invalid) {
    const auto& c = path_.corners;
    for (size_t i = ahead(c, feet); i < c.size(); ++i) {
      if (std::hypot(c[i].x - feet.x, c[i].z - feet.z) > 0.7f) {
        next = c[i];
        break;
      }
    }
  }
  waypoint_ = next;
  Vec3 d = next - feet;
  // Wedged on a corner: a step to the side frees the way.
  if (m::distance(feet, lastFeet_) > 0.01f) stuckSince_ = clock_;
  lastFeet_ = feet;
  if (clock_ - stuckSince_ > 1.f) {
    dodgeUntil_ = clock_ + 0.6f;
    dodgeSide_ = -dodgeSide_;
    stuckSince_ = clock_;
  }
  if (clock_ < dodgeUntil_) d = Vec3(d.z, 0.f, -d.x) * dodgeSide_ + d * 0.3f;
  moveTowards(d);
}

bool Autopilot::findCover(const Vec3& feet) {
  // The nearest standing place within a short run that no enemy in sight can see.
  engine::NavMesh& mesh = engine_.service<engine::Navigation>().mesh();
  float best = 1e9f;
  bool found = false;
  for (float radius : {3.f, 6.f, 9.f}) {
    for (int i = 0; i < 12; ++i) {
      const float a = static_cast<float>(i) * (2.f * 3.14159265f / 12.f);
      const auto p = mesh.nearestPoint(feet + Vec3(std::sin(a) * radius, 0.f, std::cos(a) * radius));
      if (!p) continue;
      const float run = m::distance(*p, feet);
      if (run < 1.5f || run >= best) continue;
      bool hidden = true;
      for (const Seen& s : enemies_) {
        if (!s.inSight) continue;
        if (inSight(s.position + Vec3(0.f, kEyeHeight, 0.f), *engine_.findPath("/Player"), *p + Vec3(0.f, kChest, 0.f))) {
          hidden = false;
          break;
        }
      }
      if (!hidden) continue;
      best = run;
      cover_ = *p;
      found = true;
    }
    if (found) return true;
  }
  return false;
}

void Autopilot::onFoot(float dt) {
  const engine::GameObject* body = engine_.findPath("/Player/fpsbody");
  if (!body || !body->activeInHierarchy()) return;
  const Vec3 feet = body->transform().position();
  lookForEnemies();
  const Seen* target = enemies_.empty() ? nullptr : &enemies_.front();
  if (!target || !target->inSight) sighted_ = nullptr;

  // Hurt and under fire: run for cover, wait there a moment, then fight on.
  const bool hurt = health_ < 0.7f && healthBefore_ - health_ > 0.03f;
  if (clock_ >= coverUntil_ && clock_ >= coverCooldownUntil_ && hurt && target && target->inSight && findCover(feet)) {
    coverUntil_ = clock_ + 4.f;
    coverCooldownUntil_ = coverUntil_ + 6.f;
  }
  if (clock_ < coverUntil_) {
    if (m::distance(feet, cover_) > 0.8f) {
      walkTo(cover_, dt);
      const Vec3 d = cover_ - feet;
      lookAlong(d, dt);
    } else if (target) {
      float y, p;
      lookAt(target->position + Vec3(0.f, kChest, 0.f), dt, y, p);
    }
    return;
  }

  if (!target) {
    // Nobody on the map: where the arrows point (or the change point's blip), else up the street.
    Vec3 goal;
    if (!targetBlip(goal) && !guidance(feet, 3.f, goal)) {
      const engine::Camera* cam = engine::Camera::main(engine_);
      if (!cam) return;
      Vec3 f = cam->transform().forward();
      f.y = 0;
      goal = feet + f * 10.f;
    }
    walkTo(goal, dt);
    const Vec3 along = waypoint_ - feet;
    lookAlong(glm::length(along) > 0.5f ? along : goal - feet, dt);
    press("Sprint", true);  // nobody in sight: a player runs to where the fight is
    return;
  }

  const float aimHeight = target->distance < kHeadShotRange ? kHead - 0.05f : kChest;
  if (!target->inSight) {
    walkTo(target->position, dt);
    const Vec3 along = waypoint_ - feet;
    lookAlong(glm::length(along) > 0.5f ? along : target->position - feet, dt);
    press("Sprint", true);
    return;
  }
  if (target->object != sighted_) {
    sighted_ = target->object;
    sightedAt_ = clock_;
  }
  float yawError, pitchError;
  lookAt(target->position + Vec3(0.f, aimHeight, 0.f), dt, yawError, pitchError);
  // Hurt, it holds its ground rather than walk up into more fire. With an enemy in sight it aims
  // down the sights: from the hip most shots miss, and the game's auto-fire (on by default)
  // empties the magazine at whatever flesh the crosshair crosses, however far; aiming turns it
  // off, and the pilot pulls the trigger itself within reach.
  if (target->distance > kFightRange && !hurt) walkTo(target->position, dt);
  press("Zoom", true);
  // On target: squeeze, let go, squeeze again (a pistol fires once a pull).
  const float tolerance = std::max(0.6f, std::atan2(0.25f, target->distance) * m::kRad2Deg);
  const bool onTarget = std::fabs(yawError) < tolerance && std::fabs(pitchError) < tolerance;
  const bool pull = onTarget && target->distance < kShootRange && clock_ - sightedAt_ >= kReaction &&
                    clock_ - pulledAt_ >= kPullEvery;
  if (pull) pulledAt_ = clock_;
  press("Fire", pull);
}

}  // namespace game
