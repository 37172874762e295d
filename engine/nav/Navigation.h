#pragma once
// The navigation of one engine run: the current scene's mesh and the crowd of agents on it.
// It runs first among the engine systems (Systems phase, order 0), so animation, tweens and
// sound see where the agents went this frame.
//
// The mesh is made the first time something needs it after a scene load (an agent, or a call
// to mesh()): from a bake when one matches the scene's static geometry and settings as they are
// now, otherwise built from the geometry. Bakes are found by that stamp,
// content/navmesh/<scene>.<stamp>.bin, so a scene whose geometry depends on what is switched on
// (the gameplay scene's one active city) keeps one bake per variant; content/navmesh/<scene>.bin
// is read when no stamped bake is there. A file that is stale or broken is logged and never used.
// Static geometry added after the mesh was made is not in it until rebuild(). The mesh of the
// scene that was unloaded is kept until the next one is made: when the new scene's geometry and
// settings are the same (its stamp), that mesh is used again.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSettings.h"

class dtCrowd;

namespace engine {

class NavGeometry;
class NavMeshAgent;

class Navigation final : public System {
 public:
  static constexpr int kOrder = 0;
  /// Where the current mesh came from.
  enum class Source { None, Built, Cache };

  explicit Navigation(Engine& engine);
  ~Navigation() override;
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  void run(Engine& engine, Phase phase) override;
  void sceneUnloading(Engine& engine) override;
  /// One navigation phase of `dt` seconds of game time (run() passes the frame's).
  void update(float dt);

  const NavSettings& settings() const { return settings_; }
  /// Replaces the settings read from nav.json; the mesh is made again when next needed.
  void setSettings(const NavSettings& settings);
  /// The current scene's mesh, made now if there is none.
  NavMesh& mesh();
  Source meshSource() const { return source_; }
  /// Wall-clock milliseconds the current mesh took to make when it was last made from the scene
  /// (gathering the geometry, then reading the bake or building); 0 for a mesh handed in.
  double meshMilliseconds() const { return meshMilliseconds_; }
  /// Makes the mesh again from the scene as it is now (the cache is consulted as usual).
  void rebuild();
  /// Uses this mesh instead of the scene's (tests, tools); agents are put on it afresh.
  void setMesh(std::unique_ptr<NavMesh> mesh, Source source = Source::Built);

  /// content/navmesh/<scene>.bin
  std::filesystem::path cachePath(const std::string& scene) const;
  /// content/navmesh/<scene>.<stamp as 16 hex digits>.bin: the bake of one variant of the scene.
  std::filesystem::path cachePath(const std::string& scene, uint64_t stamp) const;
  /// The scene's static geometry under the current settings, as the mesh would be made from.
  NavGeometry sceneGeometry();

  // ---- used by NavMeshAgent ----
  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  /// Puts the agent on the mesh if it is near it; true when it is on the mesh.
  bool place(NavMeshAgent& agent);
  bool warp(NavMeshAgent& agent, const Vec3& position);
  void resetPath(NavMeshAgent& agent);
  float remainingDistance(const NavMeshAgent& agent) const;

 private:
  void ensureMesh();
  void makeCrowd(int capacity);
  bool addToCrowd(NavMeshAgent& agent, const Vec3& onMesh);
  void dropFromCrowd(NavMeshAgent& agent);
  void submit(NavMeshAgent& agent);
  void applyParams(NavMeshAgent& agent, float topSpeed);
  float cornerDistance(const NavMeshAgent& agent, bool& reachesEnd) const;
  Vec3 foot(const NavMeshAgent& agent) const;

  Engine& engine_;
  NavSettings settings_;
  std::unique_ptr<NavMesh> mesh_;
  // The unloaded scene's mesh, taken back by the next load when its stamp matches (a restart
  // loads the same level): baking it again would cost the load its time, and each bake's
  // worker threads leave pages behind in allocator arenas of their own.
  std::unique_ptr<NavMesh> kept_;
  Source keptSource_ = Source::None;
  Source source_ = Source::None;
  double meshMilliseconds_ = 0;
  dtCrowd* crowd_ = nullptr;
  int capacity_ = 0;
  std::vector<NavMeshAgent*> agents_;
  mutable std::vector<float> corners_;  // kept: measuring a path allocates nothing
};

}  // namespace engine
