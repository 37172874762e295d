#pragma once
// Short visual effects of a shooter, as one engine service a weapon (or anything) calls:
//
//   auto& fx = engine.service<engine::Effects>();
//   fx.muzzleFlash(muzzle.position(), muzzle.forward());   // where the shot leaves the barrel
//   fx.tracer(muzzle.position(), hit.point);              // the bullet's streak
//   fx.impact(hit.point, hit.normal, engine::Surface::Concrete, hitObject);  // sparks and dust, a hole
//   fx.impact(hit.point, hit.normal, engine::Surface::Flesh, hitObject);     // blood on a body
//   fx.shake(0.6f, 0.25f);                                 // the main camera shakes (a hit taken)
//
// Sparks, dust and blood are particles that fly, fall and fade in game time (they stand still
// while the game is paused); a bullet hole stays on the surface until 64 newer ones replace it,
// and none is made on an object tagged "NoHitMark" or on flesh. The shake only turns the main
// camera's view as it is drawn: the camera's transform, and so aiming, are untouched. The
// window's scene renderer draws all of it; headless runs keep the same state for tests.
// Fixed capacities: a steady stream of effects allocates nothing.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace engine {

enum class Surface { Concrete, Metal, Wood, Dirt, Flesh };

class Effects : public System {
 public:
  static constexpr size_t kMaxParticles = 1024;
  static constexpr size_t kMaxTracers = 64;
  static constexpr size_t kMaxMarks = 64;

  /// How a particle is drawn: added light (flash, sparks, tracers) or covering (dust, blood).
  enum class Blend { Add, Cover };

  struct Particle {
    Vec3 position{0.f};  ///< world, metres
    Vec3 velocity{0.f};  ///< metres per second
    Vec4 color{1.f};     ///< RGBA at birth; fades to transparent over its life
    float size = 0.1f;   ///< metres across
    float grow = 0.f;    ///< metres per second the size grows (dust spreads)
    float gravity = 0.f; ///< share of g pulling it down
    float age = 0.f, life = 0.1f;  ///< seconds of game time
    Blend blend = Blend::Add;
  };
  struct Tracer {
    Vec3 from{0.f}, to{0.f};  ///< world, metres
    float age = 0.f, life = 0.06f;
  };
  struct Mark {
    Vec3 position{0.f};  ///< on the surface
    Vec3 normal{0.f, 1.f, 0.f};
    float size = 0.08f;  ///< metres across
    Vec4 color{0.05f, 0.05f, 0.05f, 0.9f};
  };

  explicit Effects(Engine& engine);
  ~Effects() override;

  void muzzleFlash(const Vec3& at, const Vec3& direction, float scale = 1.f);
  void tracer(const Vec3& from, const Vec3& to);
  /// A shot striking `surface` at `at`, whose face looks along `normal`; `hit` (may be null) is
  /// the object struck, checked for the "NoHitMark" tag. `hole` false: no bullet hole (for a
  /// caller that leaves its own).
  void impact(const Vec3& at, const Vec3& normal, Surface surface, const GameObject* hit = nullptr, bool hole = true);
  /// Shakes the main camera by up to `degrees`, dying away over `seconds`; a stronger shake
  /// replaces a weaker one still running.
  void shake(float degrees, float seconds);

  const std::vector<Particle>& particles() const { return particles_; }
  const std::vector<Tracer>& tracers() const { return tracers_; }
  const std::vector<Mark>& marks() const { return marks_; }
  /// The turn the main camera's view gets this frame (identity when still).
  Quat shakeRotation() const;

  void run(Engine& engine, Phase phase) override;

 private:
  void emit(const Particle& p);
  void spray(const Vec3& at, const Vec3& normal, int count, const Particle& kind, float speed, float spread);
  float random01();

  Engine& engine_;
  std::vector<Particle> particles_;
  std::vector<Tracer> tracers_;
  std::vector<Mark> marks_;
  size_t oldest_ = 0;    // the particle emitted longest ago, replaced next once the pool is full
  size_t nextMark_ = 0;  // the oldest mark, replaced next once the ring is full
  float shakeDegrees_ = 0.f, shakeLength_ = 0.f, shakeLeft_ = 0.f;
  double clock_ = 0.0;    // game seconds, for the shake's wobble
  float budget_ = 4.f;    // impacts that may still spray now (refilled at the quality's rate)
  uint32_t seed_ = 12345; // own generator: effects never move the game's seeded randomness
};

}  // namespace engine
