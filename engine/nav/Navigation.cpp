/*
 * Owns the scene's navigation mesh and the Detour crowd that walks agents over it. The mesh is
 * fetched on first need by ensureMesh, and setMesh installs it together with a new crowd. Each
 * frame update places agents, submits their destinations, sets their speeds, steps the crowd and
 * writes the results back to the transforms. An agent's crowdIndex_ means something only in the
 * present crowd, so code that frees the crowd must also reset or re-add the agents. The crowd
 * points into the mesh and is freed before the mesh goes.
 */
#include "engine/nav/Navigation.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"

namespace engine {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "agents keep polygon refs in 32 bits");

namespace {

constexpr float kArrived = 0.01f;        // metres: closer than this to the end counts as there
constexpr float kTurnSpeed = 0.1f;       // metres per second: slower than this, the agent keeps its heading
constexpr float kMovedByHand = 1e-3f;    // metres: a transform further from where we put it was moved by hand
constexpr float kDestinationSearch = 10.f;  // metres sideways and up or down to find a destination's mesh point
constexpr int kMaxCornerQuery = 256;

// Detour takes points as three floats in a row, so Vec3 must keep x, y and z adjacent.
const float* v3(const Vec3& v) { return &v.x; }
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }
// NaN, infinity, zero and negative values all give the fallback, so a bad agent field never
// reaches the crowd.
float positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }
float nonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.f; }

std::string where(const Vec3& p) {
  auto f = [](float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
    return std::string(b);
  };
  return "(" + f(p.x) + ", " + f(p.y) + ", " + f(p.z) + ")";
}

}  // namespace

Navigation::Navigation(Engine& engine)
    : engine_(engine), settings_(NavSettings::fromJson(engine.settings("nav"), engine.log())) {
  engine.addSystem(*this, Phase::Systems, kOrder);
  // Scratch space for remainingDistance: 256 corners of three floats, 768 in all, matching the
  // limit passed to findStraightPath.
  corners_.resize(kMaxCornerQuery * 3);
}

// Agents may outlive this object, so their back pointers are cleared.
Navigation::~Navigation() {
  for (NavMeshAgent* a : agents_) {
    a->nav_ = nullptr;
    a->crowdIndex_ = -1;
  }
  dtFreeCrowd(crowd_);
  engine_.removeSystem(*this);
}

void Navigation::run(Engine& engine, Phase) { update(static_cast<float>(engine.time().deltaTime)); }

// Requests are dropped here, whereas setMesh turns them back to Pending. The mesh is set aside
// with its source, so loading a scene with the same stamp can take it back without reading a file
// or building.
void Navigation::sceneUnloading(Engine&) {
  // Agents kept across the load start afresh on the next scene's mesh.
  for (NavMeshAgent* a : agents_) {
    a->crowdIndex_ = -1;
    a->placementTried_ = false;
    a->request_ = NavMeshAgent::Request::None;
    a->arrived_ = false;
  }
  dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  if (mesh_) {
    kept_ = std::move(mesh_);
    keptSource_ = source_;
  }
  source_ = Source::None;
}

std::filesystem::path Navigation::cachePath(const std::string& scene) const {
  return engine_.contentDir() / "navmesh" / (scene + ".bin");
}

std::filesystem::path Navigation::cachePath(const std::string& scene, uint64_t stamp) const {
  // 16 hex digits and the terminator. The zero padding keeps names the same length: stamp 255
  // gives 00000000000000ff.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, stamp);
  return engine_.contentDir() / "navmesh" / (scene + "." + hex + ".bin");
}

// Only drops the mesh; the next ensureMesh gets one for the new settings. Agents with a path plan
// it again then.
void Navigation::setSettings(const NavSettings& settings) {
  settings_ = settings;
  setMesh(nullptr);
}

NavGeometry Navigation::sceneGeometry() { return NavGeometry::fromScene(engine_, settings_); }

NavMesh& Navigation::mesh() {
  ensureMesh();
  return *mesh_;
}

// Tries the mesh kept from the last scene, then the baked files, then a build. Callers dereference
// mesh_ straight after this, so each way out installs a mesh.
void Navigation::ensureMesh() {
  if (mesh_) return;
  const auto began = std::chrono::steady_clock::now();
  // Called after setMesh, which sets meshMilliseconds_ back to 0.
  const auto took = [&] {
    meshMilliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  };
  NavGeometry g = sceneGeometry();
  const uint64_t stamp = NavMesh::stampFor(g, settings_);
  if (kept_ && kept_->stamp() == stamp) {
    setMesh(std::move(kept_), keptSource_);
    took();
    return;
  }
  kept_.reset();
  const std::string& scene = engine_.sceneName();
  if (!scene.empty()) {
    // The bake of exactly this geometry first; the scene's one unstamped bake after it.
    for (const std::filesystem::path& path : {cachePath(scene, stamp), cachePath(scene)}) {
      NavMeshCache::Result r = NavMeshCache::read(path, stamp);
      if (r.mesh) {
        setMesh(std::move(r.mesh), Source::Cache);
        took();
        return;
      }
      if (r.status != NavMeshCache::Status::Missing) {
        engine_.log().error(r.message + "; building the mesh from the scene instead (krv-navbake " + scene +
                            " bakes a fresh one)");
        // Only a missing file leads on to the next path. A stale or broken one ends the search, so
        // a damaged stamped bake goes to a build without trying the unstamped file.
        break;
      }
    }
  }
  std::unique_ptr<NavMesh> built;
  try {
    built = NavMesh::build(g, settings_);
  } catch (const NavMeshError& e) {
    engine_.log().error(std::string("navigation mesh for scene '") + scene + "' cannot be built: " + e.what() +
                        "; agents stay off the mesh");
    // A mesh of no geometry still sets mesh_, so the failed build is not repeated every frame.
    built = NavMesh::build(NavGeometry{}, settings_);
  }
  setMesh(std::move(built), Source::Built);
  took();
}

void Navigation::rebuild() {
  // Without this, an unchanged stamp would bring the kept mesh straight back. A baked file with
  // the right stamp is still preferred to building.
  kept_.reset();
  setMesh(nullptr);
  ensureMesh();
}

// Takes ownership; null leaves no mesh and no crowd. Clearing placementTried_ makes the next
// update try to place every agent again, even those that were off the old mesh.
void Navigation::setMesh(std::unique_ptr<NavMesh> mesh, Source source) {
  for (NavMeshAgent* a : agents_) {
    a->crowdIndex_ = -1;
    a->placementTried_ = false;
    if (a->request_ == NavMeshAgent::Request::Requested || a->request_ == NavMeshAgent::Request::Ready)
      a->request_ = NavMeshAgent::Request::Pending;  // planned afresh on the new mesh
  }
  dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  mesh_ = std::move(mesh);
  source_ = mesh_ ? source : Source::None;
  meshMilliseconds_ = 0;
  if (mesh_) makeCrowd(std::max(settings_.maxAgents, 1));
}

// Replaces the crowd without touching any crowdIndex_, which is left to the caller. On failure
// crowd_ is null.
void Navigation::makeCrowd(int capacity) {
  dtFreeCrowd(crowd_);
  crowd_ = dtAllocCrowd();
  capacity_ = capacity;
  // The crowd is set up for the largest radius among the settings and the registered agents: 0.5
  // with agents of 0.3 and 1.2 gives 1.2. A radius raised later does not change this until the
  // crowd is made again.
  float maxRadius = std::max(settings_.agentRadius, 0.1f);
  for (NavMeshAgent* a : agents_) maxRadius = std::max(maxRadius, positive(a->radius, 0.5f));
  if (!crowd_ || !crowd_->init(capacity, maxRadius, &mesh_->detour())) {
    engine_.log().error("navigation: out of memory for " + std::to_string(capacity) + " agents");
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    return;
  }
  // Medium quality avoidance: 22 velocity samples per agent and frame.
  dtObstacleAvoidanceParams p = *crowd_->getObstacleAvoidanceParams(0);
  // 5 directions on 2 rings plus the centre are 11 samples, taken at 2 depths: 22. Set 0 is the
  // one addToCrowd selects with obstacleAvoidanceType.
  p.velBias = 0.5f;
  p.adaptiveDivs = 5;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(0, &p);
}

// The transform sits baseOffset above the mesh; update adds the same offset back when it writes
// positions.
Vec3 Navigation::foot(const NavMeshAgent& a) const {
  return a.transform().position() - Vec3(0.f, std::isfinite(a.baseOffset) ? a.baseOffset : 0.f, 0.f);
}

// Only registers the agent, once even if called twice; the next update places it. A request
// already made is left as it is.
void Navigation::add(NavMeshAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
  agent.nav_ = this;
  agent.crowdIndex_ = -1;
  agent.placementTried_ = false;
}

void Navigation::remove(NavMeshAgent& agent) {
  dropFromCrowd(agent);
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
  agent.nav_ = nullptr;
  // A disabled agent forgets its path; a destination it is given meanwhile is kept for later.
  agent.request_ = NavMeshAgent::Request::None;
  agent.arrived_ = false;
  agent.velocity_ = Vec3(0.f);
}

void Navigation::dropFromCrowd(NavMeshAgent& agent) {
  if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
}

// Expects an agent that is not in the crowd and a point on the mesh. False means no crowd or no
// slot, and crowdIndex_ is then not set.
bool Navigation::addToCrowd(NavMeshAgent& a, const Vec3& onMesh) {
  if (!crowd_) return false;
  dtCrowdAgentParams p{};
  p.radius = positive(a.radius, 0.5f);
  p.height = positive(a.height, 2.f);
  p.maxAcceleration = nonNegative(a.acceleration);
  p.maxSpeed = nonNegative(a.speed);
  // A radius of 0.5 looks 6 metres round for neighbours and 15 metres along the path. applyParams
  // repeats these factors, so change both together.
  p.collisionQueryRange = p.radius * 12.f;
  p.pathOptimizationRange = p.radius * 30.f;
  p.separationWeight = 2.f;
  // No per-frame visibility shortcut: a raycast per agent and frame for little gain, the corners
  // are string-pulled every frame anyway and the topology pass still re-plans round detours.
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = &a;
  int idx = crowd_->addAgent(v3(onMesh), &p);
  if (idx < 0) {
    // Full: a crowd twice the size, with everyone re-added where they stand.
    struct Kept {
      NavMeshAgent* agent;
      Vec3 pos;
    };
    // Positions are copied out first because makeCrowd frees the crowd that holds them. With 256
    // slots full, the new crowd has 512, so the nested addToCrowd calls find room and do not grow
    // it again.
    std::vector<Kept> kept;
    for (NavMeshAgent* o : agents_)
      if (o->crowdIndex_ >= 0) kept.push_back({o, vec(crowd_->getAgent(o->crowdIndex_)->npos)});
    makeCrowd(capacity_ * 2);
    for (const Kept& k : kept) {
      k.agent->crowdIndex_ = -1;
      bool planned = k.agent->request_ == NavMeshAgent::Request::Requested ||
                     k.agent->request_ == NavMeshAgent::Request::Ready;
      // The new crowd knows no targets, so agents with a path ask for theirs again. resetPath
      // zeroes targetRef_ and the request, so an agent told to halt is not sent off.
      if (crowd_ && addToCrowd(*k.agent, k.pos) && planned && k.agent->targetRef_)
        crowd_->requestMoveTarget(k.agent->crowdIndex_, k.agent->targetRef_, v3(k.agent->target_));
    }
    if (!crowd_) return false;
    idx = crowd_->addAgent(v3(onMesh), &p);
    if (idx < 0) return false;
  }
  a.crowdIndex_ = idx;
  // What the crowd was given, for applyParams to compare against.
  a.applied_[0] = p.radius;
  a.applied_[1] = p.height;
  a.applied_[2] = p.maxAcceleration;
  a.applied_[3] = p.maxSpeed;
  return true;
}

bool Navigation::place(NavMeshAgent& a) {
  if (a.crowdIndex_ >= 0) return true;
  // Before placementTried_ is set, because setMesh clears that flag.
  ensureMesh();
  a.placementTried_ = true;
  // Noted before the attempt, so an agent that finds no mesh is not tried again until its
  // transform changes or a new mesh arrives.
  a.seenVersion_ = a.transform().version();
  a.written_ = a.transform().position();
  auto onMesh = mesh_->nearestPoint(foot(a));
  if (!onMesh || !addToCrowd(a, *onMesh)) return false;
  a.warnedOffMesh_ = false;
  return true;
}

bool Navigation::warp(NavMeshAgent& a, const Vec3& position) {
  ensureMesh();
  Vec3 lift(0.f, std::isfinite(a.baseOffset) ? a.baseOffset : 0.f, 0.f);
  // Looked up before anything is changed: with no mesh near, the agent keeps its place and path.
  auto onMesh = mesh_->nearestPoint(position - lift);
  if (!onMesh) return false;
  dropFromCrowd(a);
  a.request_ = NavMeshAgent::Request::None;
  a.arrived_ = false;
  a.velocity_ = Vec3(0.f);
  if (!addToCrowd(a, *onMesh)) return false;
  // Read back from the crowd, which may settle the agent slightly off the point it was given. The
  // version is taken after setPosition, or update would see this write as a change from outside.
  Vec3 p = vec(crowd_->getAgent(a.crowdIndex_)->npos) + lift;
  a.transform().setPosition(p);
  a.written_ = p;
  a.seenVersion_ = a.transform().version();
  a.placementTried_ = true;
  return true;
}

void Navigation::resetPath(NavMeshAgent& a) {
  a.request_ = NavMeshAgent::Request::None;
  a.arrived_ = false;
  a.targetRef_ = 0;
  if (crowd_ && a.crowdIndex_ >= 0) {
    const float zero[3] = {0, 0, 0};
    crowd_->requestMoveVelocity(a.crowdIndex_, zero);  // steering to a standstill, braking as it goes
  }
}

// Needs a crowd and an agent in it. Success only queues the request; update learns from the
// crowd's target state whether a path was found.
void Navigation::submit(NavMeshAgent& a) {
  Vec3 d = a.destination_;
  auto onMesh = std::isfinite(d.x + d.y + d.z) ? mesh_->nearestPoint(d) : std::nullopt;
  // The wide search runs only when the default one finds nothing, so a close point wins.
  if (!onMesh) onMesh = mesh_->nearestPoint(d, Vec3(kDestinationSearch));
  dtPolyRef ref = 0;
  if (onMesh) {
    float pt[3];
    const dtQueryFilter* filter = crowd_->getFilter(0);
    // requestMoveTarget needs a polygon as well as a point. The point is already on the mesh, so 5
    // cm each way is enough to find its polygon.
    const float ext[3] = {0.05f, 0.05f, 0.05f};
    crowd_->getNavMeshQuery()->findNearestPoly(v3(*onMesh), ext, filter, &ref, pt);
  }
  if (!ref || !crowd_->requestMoveTarget(a.crowdIndex_, ref, v3(*onMesh))) {
    a.request_ = NavMeshAgent::Request::Failed;
    engine_.log().write("navigation: " + a.gameObject().name() + " cannot go to " + where(d) +
                        ": no navigation mesh near it");
    return;
  }
  a.targetRef_ = ref;
  a.target_ = *onMesh;
  a.request_ = NavMeshAgent::Request::Requested;
  a.arrived_ = false;
  a.partial_ = false;
}

// Sums the legs from the agent through the corners the crowd has worked out: from (0,0,0) by
// (3,0,0) to (3,0,4) is 3 + 4 = 7. Those may stop short of the end, which reachesEnd tells. With
// no corners it gives 0 and true, so update counts an arrival only when the request is Ready.
float Navigation::cornerDistance(const NavMeshAgent& a, bool& reachesEnd) const {
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
  reachesEnd = ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
  float d = 0;
  Vec3 from = vec(ag->npos);
  for (int i = 0; i < ag->ncorners; ++i) {
    Vec3 c = vec(&ag->cornerVerts[i * 3]);
    d += glm::length(c - from);
    from = c;
  }
  return d;
}

// Infinity for an agent outside the crowd. If the corridor cannot be measured, the distance along
// the known corners is returned, which may be too short. Calls share corners_, so they must not
// overlap.
float Navigation::remainingDistance(const NavMeshAgent& a) const {
  if (!crowd_ || a.crowdIndex_ < 0) return std::numeric_limits<float>::infinity();
  bool reachesEnd = false;
  float d = cornerDistance(a, reachesEnd);
  if (reachesEnd) return d;
  // Past the corners the crowd looks at: measure the whole corridor.
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
  const dtPathCorridor& c = ag->corridor;
  int n = 0;
  if (dtStatusFailed(crowd_->getNavMeshQuery()->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(),
                                                                 corners_.data(), nullptr, nullptr, &n,
                                                                 kMaxCornerQuery)) ||
      n == 0)
    return d;
  float total = 0;
  for (int i = 1; i < n; ++i) total += glm::length(vec(&corners_[static_cast<size_t>(i) * 3]) -
                                                   vec(&corners_[static_cast<size_t>(i - 1) * 3]));
  // Adds nothing when the last corner is the target. When the buffer filled up first, it adds the
  // rest as a straight line.
  total += glm::length(vec(c.getTarget()) - vec(&corners_[static_cast<size_t>(n - 1) * 3]));
  return std::max(total, d);
}

void Navigation::applyParams(NavMeshAgent& a, float topSpeed) {
  float want[4] = {positive(a.radius, 0.5f), positive(a.height, 2.f), nonNegative(a.acceleration), topSpeed};
  // Exact comparison, so unchanged agents cost no crowd call. NaN would never compare equal, which
  // is one reason the values are filtered first.
  if (std::equal(want, want + 4, a.applied_)) return;
  // Starts from the crowd's current parameters, so the flags and weights set in addToCrowd
  // survive.
  dtCrowdAgentParams p = crowd_->getAgent(a.crowdIndex_)->params;
  p.radius = want[0];
  p.height = want[1];
  p.maxAcceleration = want[2];
  p.maxSpeed = want[3];
  p.collisionQueryRange = p.radius * 12.f;
  p.pathOptimizationRange = p.radius * 30.f;
  crowd_->updateAgentParameters(a.crowdIndex_, &p);
  std::copy(want, want + 4, a.applied_);
}

// One pass prepares the agents, the crowd takes its step for all of them together, and a second
// pass reads the results.
void Navigation::update(float dt) {
  if (agents_.empty()) return;
  ensureMesh();
  if (!crowd_) return;
  using R = NavMeshAgent::Request;

  for (size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    const Transform& t = a.transform();
    if (a.crowdIndex_ < 0) {
      if (!a.placementTried_ || t.version() != a.seenVersion_) place(a);
      if (a.crowdIndex_ < 0) {
        if (a.request_ == R::Pending || a.request_ == R::Requested) a.request_ = R::Failed;
        // Logged once; place clears the flag when the agent gets onto the mesh.
        if (!a.warnedOffMesh_) {
          a.warnedOffMesh_ = true;
          engine_.log().write("navigation: " + a.gameObject().name() + " at " + where(t.position()) +
                              " is not on the navigation mesh");
        }
        continue;
      }
    } else if (t.version() != a.seenVersion_) {
      Vec3 p = t.position();
      // A changed version alone does not mean a move, since turning changes it too. 0.5 mm off is
      // accepted as it stands; half a metre takes the agent out of the crowd and places it anew.
      if (glm::length(p - a.written_) > kMovedByHand) {
        // Moved by hand: the agent goes where it was put and plans again from there.
        R had = a.request_;
        dropFromCrowd(a);
        if (!place(a)) continue;
        if (had == R::Requested || had == R::Ready) a.request_ = R::Pending;
      } else {
        a.seenVersion_ = t.version();  // turned, or moved with its parent by a hair
      }
    }
    // From here on the agent is in the crowd, as submit and cornerDistance require.
    if (a.request_ == R::Pending) submit(a);

    float top = nonNegative(a.speed);
    // A stopped agent keeps its path and walks on once isStopped is cleared.
    if (a.isStopped) {
      top = 0;
    } else if (a.request_ == R::Ready || a.request_ == R::Requested) {
      bool reachesEnd = false;
      float left = cornerDistance(a, reachesEnd);
      float stopAt = std::max(nonNegative(a.stoppingDistance), kArrived);
      if (a.request_ == R::Ready && reachesEnd) {
        // Leaving takes more distance than arriving, so a nudge from neighbours does not restart
        // the agent. With stopping distance 1 and radius 0.5 it arrives at 1 metre and sets off
        // again beyond 1.5.
        if (a.arrived_ && left > stopAt + std::max(positive(a.radius, 0.5f), 0.25f)) a.arrived_ = false;
        else if (left <= stopAt) a.arrived_ = true;
      }
      // The braking speed is sqrt(2 * acceleration * distance): acceleration 8 with 1 metre to go
      // allows 4 metres per second. The extra 0.05 keeps the agent moving over the last stretch,
      // where the root nears 0.
      if (a.arrived_) top = 0;
      else if (reachesEnd)  // brake so as to come to rest at the stopping distance
        top = std::min(top, std::sqrt(2.f * nonNegative(a.acceleration) * std::max(0.f, left - stopAt)) + 0.05f);
    }
    applyParams(a, top);
  }

  // With no time passed the crowd stands still, but the pass below still runs.
  if (dt > 0) crowd_->update(dt, nullptr);

  for (size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (a.crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
    if (a.request_ == R::Requested || a.request_ == R::Ready) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        // Taken only as the path first becomes valid, so later frames do not alter it.
        if (a.request_ == R::Requested) a.partial_ = ag->partial;
        a.request_ = R::Ready;
      } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        a.request_ = R::Failed;
        engine_.log().write("navigation: " + a.gameObject().name() + " found no path to " + where(a.destination_));
      }
    }
    Transform& t = a.transform();
    Vec3 p = vec(ag->npos) + Vec3(0.f, std::isfinite(a.baseOffset) ? a.baseOffset : 0.f, 0.f);
    a.velocity_ = vec(ag->vel);
    // Agents at rest are skipped, so their transforms do not get a new version every frame.
    if (glm::length(p - a.written_) > 1e-6f || t.version() != a.seenVersion_) t.setPosition(p);
    // Height is left out, so an agent on a slope turns without tilting.
    Vec3 flat(a.velocity_.x, 0.f, a.velocity_.z);
    if (a.updateRotation && dt > 0 && glm::length(flat) > kTurnSpeed) {
      Quat want = math::lookRotation(flat);
      t.setRotation(math::rotateTowards(t.rotation(), want, nonNegative(a.angularSpeed) * dt));
    }
    a.written_ = p;
    // Read after both writes, so the next frame does not take them for a change from outside.
    a.seenVersion_ = t.version();
  }
}

}  // namespace engine
