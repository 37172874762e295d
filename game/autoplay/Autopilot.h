#pragma once
// A player for the loaded gameplay level, for play-testing every mission without a person.
// It plays only as a person could: through the virtual inputs of the input record (move stick,
// look axes, Fire, the car's pedals and steering, the back key for the briefing and the hint
// card), and it knows only what the screen shows: the HUD (health bar, panels, the vehicle HUD),
// the mini-map's blips (enemies, the change point), what is in sight from the camera, and the
// streets (the navigation mesh stands for the player's knowledge of the map).
//
//   game::Autopilot pilot(engine);
//   while (pilot.outcome() == game::Autopilot::Outcome::Playing) { pilot.step(dt); runFrame(); }
//   game::Autopilot::Report r = pilot.report();
//
// It never writes a field of the game; everything it does goes through engine::Input's
// script buttons and axes, which it hands back when destroyed.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavPath.h"
#include "engine/physics/RaycastHit.h"

namespace kit {
class MiniMap;
class MouseLook;
class Vehicle;
}

namespace game {

class Autopilot {
 public:
  enum class Outcome { Playing, Won, Lost };

  struct Report {
    int mode = 0, level = 0;
    Outcome outcome = Outcome::Playing;
    double limit = 0;       ///< the level's time limit, seconds
    double timeUsed = 0;    ///< seconds of the limit gone when the last kill needed fell (or at the end)
    int kills = 0, target = 0, headShots = 0, stars = 0;
    float hitPoints = 0;
  };

  explicit Autopilot(engine::Engine& engine);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  /// Looks at the screen and sets this frame's inputs; call once before every frame.
  /// `dt` is the frame's real step (game time stands still under the briefing).
  void step(float dt);
  Outcome outcome() const;
  Report report() const;

 private:
  struct Seen {
    engine::GameObject* object = nullptr;
    engine::Vec3 position{0.f};
    float distance = 0;
    bool inSight = false;
  };

  /// The one active T of the scene, kept between frames (a scene-wide search costs more than the
  /// rest of a frame's looking); sought again at most twice a second while there is none.
  template <class T>
  T* find(engine::Ref<T>& kept, float& soughtAt);
  void release();
  void press(const char* button, bool held);
  bool panelUp(const char* path) const;
  void tapBackKey();
  void drive(float dt);
  bool guidance(const engine::Vec3& feet, float reach, engine::Vec3& goal);
  bool targetBlip(engine::Vec3& at) const;
  void planDrive(const engine::Vec3& from, const engine::Vec3& goal, float dt);
  void onFoot(float dt);
  void lookAt(const engine::Vec3& point, float dt, float& yawError, float& pitchError);
  void lookAlong(const engine::Vec3& direction, float dt);
  void moveTowards(const engine::Vec3& direction);
  void walkTo(const engine::Vec3& goal, float dt);
  bool inSight(const engine::Vec3& eye, const engine::GameObject& target, const engine::Vec3& point);
  bool findCover(const engine::Vec3& feet);
  void lookForEnemies();
  void noteProgress();

  engine::Engine& engine_;
  kit::MiniMap* map_ = nullptr;
  engine::Ref<kit::Vehicle> car_;
  engine::Ref<kit::MouseLook> look_;
  float carSoughtAt_ = -1e9f, lookSoughtAt_ = -1e9f;
  std::vector<Seen> enemies_;
  std::vector<engine::RaycastHit> hits_;
  engine::NavPath path_;
  std::vector<engine::Vec3> corners_;                 // the path's corners, those close together as one
  std::vector<engine::Vec3> line_;                    // the car's driving line: the path, corners eased off the kerbs
  engine::Vec3 lineGoal_{1e9f};
  float lineAge_ = 1e9f;
  std::vector<engine::Ref<engine::GameObject>> arrows_;  // every guidance arrow of the scene, lit or not
  std::vector<const engine::GameObject*> passed_;     // arrows already reached
  std::vector<const engine::GameObject*> seen_;       // arrows once in sight
  std::vector<const engine::GameObject*> approached_; // arrows once stood behind (on the side they point from)
  bool arrowsFound_ = false;
  engine::Vec3 way_{0.f};                             // where the last arrow reached pointed
  float speed_ = 0;                                   // m/s over ground, as the screen shows it moving
  engine::Vec3 pathGoal_{1e9f};
  engine::Vec3 waypoint_{0.f};                        // the point of the path walked to now
  float pathAge_ = 1e9f;

  float clock_ = 0;            // real seconds since the pilot began
  float backKeyAt_ = -1;       // when the back key was last pressed
  bool backHeld_ = false;
  const engine::GameObject* sighted_ = nullptr;  // the enemy in sight being aimed at
  float sightedAt_ = 0, pulledAt_ = -1;
  float health_ = 1;           // the HUD bar's fill
  float healthBefore_ = 1;     // the fill a second ago
  float healthSampledAt_ = 0;
  float coverUntil_ = -1, coverCooldownUntil_ = 0;
  engine::Vec3 cover_{0.f};
  engine::Vec3 lastFeet_{0.f};
  float stuckSince_ = -1, dodgeUntil_ = -1;
  float dodgeSide_ = 1;
  float carStillSince_ = -1, reverseUntil_ = -1, droveAt_ = -1;
  double played_ = 0;          // game seconds since the level's clock started
  double killedAtUsed_ = -1;   // game seconds used when the kill target was reached
};

}  // namespace game
