// The arcade vehicle: the catalogue's figures at any frame rate, walls it stops at or scrapes
// along, the turning circle, the handbrake, the seated driver getting out, the chase camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "kit/vehicle/ChaseCamera.h"
#include "kit/vehicle/Vehicle.h"
#include "kit/vehicle/VehicleCatalogue.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace {

using engine::Vec3;
namespace m = engine::math;

// Drives a car along a long flat road and measures its motion against the catalogue and plain
// mechanics. Each call of build replaces the fixture's engine with a new run, with the player
// already in the seat, so cases in a loop carry nothing over. While he is seated his input record
// works the car; drive steps the game at a chosen frame rate, and the tests then read position,
// heading and speed. Several tests set the speed directly to skip the run-up.
constexpr float kHalfLength = 2.2f;  // the test car's body: 1.9 x 0.7 x 4.4 m, 0.45 m off the ground

class VehicleTest : public krv::test::EngineFixture {
 protected:
  kit::Vehicle* car = nullptr;
  engine::GameObject* seat = nullptr;
  krv::test::PlayerRig rig;

  /// A new engine run: a player on long flat ground, seated in a car at `at` facing `yaw`.
  void build(int entry, Vec3 at = {0, 0, 0}, float yaw = 0, bool withBody = true) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    // A fixed seed, so that each run plays out the same.
    cfg.seed = 7;
    // The previous engine is destroyed here along with its objects. Pointers from an earlier build
    // are dead from now on, which is why rig, car and seat are all set again below.
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    rig = krv::test::buildPlayerRig(eng(), {0, 0, -60});
    // The car takes this tag away while he sits in it and gives it back when he gets out, so it
    // has to be there first.
    rig.body->setTag("Player");
    // The top surface is at y = 0 and the road runs from z = -200 to 2200, long enough for a run
    // to top speed and the braking after it.
    krv::test::solidBox(eng(), "Road", {0, -0.5f, 1000}, {60, 1, 2400});
    // Put together detached and sent live at the end, so the car finds its entry, driver, body and
    // seat in place when it starts.
    engine::GameObject* go = eng().createDetached("Car");
    go->transform().setPositionAndRotation(at, m::euler(0, yaw, 0));
    car = go->addComponent<kit::Vehicle>();
    car->catalogueIndex = entry;
    car->driver = rig.body;
    if (withBody) {
      auto* box = eng().createDetached("Body", &go->transform())->addComponent<engine::BoxCollider>();
      // The box reaches from 0.45 m to 1.15 m above the ground. The shot test depends on that
      // upper edge, since the driver's chest has to be above it.
      box->center = {0, 0.8f, 0};
      box->size = {1.9f, 0.7f, 2 * kHalfLength};
    }
    seat = eng().createDetached("Seat", &go->transform());
    seat->transform().setLocalPosition({-0.4f, 1.f, -0.1f});
    car->seat = seat;
    eng().goLive(*go);
    frames(1);
  }
  Vec3 where() const { return car->transform().position(); }
  float yaw() const { return m::eulerAngles(car->transform().rotation()).y; }
  /// Frames of `dt` until `seconds` of game time have gone by.
  void drive(double seconds, double dt) {
    // Rounded, not cut off: a quotient such as 1 / (1 / 30) may come out just below the whole
    // number, and cutting would lose a frame.
    const int n = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < n; ++i) eng().step(dt);
  }
};

TEST_F(VehicleTest, TheCatalogueFiguresHoldAtThirtyAndAHundredFortyFourFramesASecond) {
  for (int entry : {2, 3}) {
    for (double dt : {1.0 / 30, 1.0 / 144}) {
      SCOPED_TRACE("entry " + std::to_string(entry) + " at " + std::to_string(1 / dt) + " fps");
      build(entry);
      const kit::VehicleStats& s = *eng().service<kit::VehicleCatalogue>().vehicle(entry);
      EXPECT_EQ(car->topSpeed, s.topSpeed);
      EXPECT_EQ(car->turnRadius, s.turnRadius);

      rig.input->moveY = 1;
      drive(1.0, dt);
      // Starting from zero, the speed after exactly one second is the acceleration figure itself,
      // whatever the length of a frame.
      EXPECT_NEAR(car->speed, s.acceleration, 1e-3f) << "a second of full throttle from standing";
      float fastest = 0;
      // Time enough to reach the top speed plus a second more. The highest value is kept because
      // an overshoot for one frame would be gone by the end.
      for (double t = 0; t < s.topSpeed / s.acceleration + 1; t += dt) {
        eng().step(dt);
        fastest = std::max(fastest, car->speed);
      }
      EXPECT_FLOAT_EQ(car->speed, s.topSpeed);
      EXPECT_FLOAT_EQ(fastest, s.topSpeed) << "never past the top speed";

      // Full brake from the top speed: it stops in v² / 2b.
      rig.input->moveY = -1;
      const float from = where().z;
      while (car->speed > 0) eng().step(dt);
      const float expected = s.topSpeed * s.topSpeed / (2 * s.braking);
      EXPECT_NEAR(where().z - from, expected, 0.01f * expected);
      // Held on, the brake backs it up to the reverse speed.
      drive(s.reverseSpeed / s.acceleration + 1, dt);
      EXPECT_FLOAT_EQ(car->speed, -s.reverseSpeed);
    }
  }
}

TEST_F(VehicleTest, ItStopsAtAThinWallAtAnyFrameRate) {
  std::vector<float> stops;
  for (double dt : {1.0 / 30, 1.0 / 144}) {
    build(2);
    // 10 cm of wall; at 30 frames a second the car covers 1.7 m a frame.
    krv::test::solidBox(eng(), "Wall", {0, 2, 60.05f}, {30, 4, 0.1f});
    car->speed = car->topSpeed;
    rig.input->moveY = 1;
    // Without the wall, three seconds at 50 m/s would take the car 150 m, so it has long met the
    // wall by then.
    drive(3.0, dt);
    // The position is the middle of the car, so the nose is 2.2 m further on; a nose at 60 means a
    // car at 57.8.
    const float front = where().z + kHalfLength;
    EXPECT_LE(front, 60.f) << 1 / dt << " fps";
    EXPECT_GT(front, 59.9f) << "it went all the way up to the wall";
    EXPECT_EQ(car->speed, 0.f) << "head on: nothing goes on into the wall";
    stops.push_back(front);
  }
  // Each frame rate may stop it a little short, but both must stop within a centimetre of each
  // other.
  EXPECT_NEAR(stops[0], stops[1], 0.01f);
}

TEST_F(VehicleTest, AGlancingBlowTurnsItAlongTheWall) {
  build(2, {0, 0, 0}, 15);
  // The face towards the car is at x = 6, and the heading of 15 degrees takes the car into it at a
  // shallow angle.
  krv::test::solidBox(eng(), "Wall", {6.5f, 2, 100}, {1, 4, 200});
  car->speed = 20;
  rig.input->moveY = 1;
  drive(2.0, 1.0 / 60);
  // The difference is taken around the circle, so a heading of 359.5 degrees counts as half a
  // degree and not as nearly a full turn.
  EXPECT_LT(std::abs(m::deltaAngle(yaw(), 0)), 1.f) << "it lies along the wall";
  // 0.95 m is half the body's width, so this is the car's right side when it lies along the wall.
  EXPECT_LE(where().x + 0.95f, 6.f) << "and stays this side of it";
  EXPECT_GT(car->speed, 18.f) << "scraping costs little speed";
  EXPECT_GT(where().z, 40.f);
}

TEST_F(VehicleTest, FullLockDrivesACircleThatWidensWithSpeed) {
  struct Case {
    float speed;
    // At 4 m/s the grip would allow 16 / 7.5 = 2.1 m, so the 5.5 m of the steering decides; at 15
    // m/s it is 225 / 7.5 = 30 m.
    float radius;  // turnRadius 5.5 m when slow; speed² / grip (7.5 m/s²) when that is more
  } cases[] = {{4, 5.5f}, {15, 30}};
  for (const Case& c : cases) {
    build(2);
    ASSERT_FLOAT_EQ(car->turningRadius(c.speed), c.radius);
    // Lowering the top speed to the case's speed lets full throttle hold it steady, and with it
    // the radius.
    car->topSpeed = c.speed;
    rig.input->moveY = 1;
    rig.input->moveX = 1;
    drive(6.0, 1.0 / 60);  // up to speed, the wheels at full lock
    ASSERT_FLOAT_EQ(car->speed, c.speed);
    ASSERT_FLOAT_EQ(car->steer, 1);
    std::vector<Vec3> path;
    const float yaw0 = yaw();
    // The circumference over the speed: about 8.6 s for the small circle and 12.6 s for the large
    // one.
    const double period = 2 * M_PI * c.radius / c.speed;
    for (double t = 0; t < period; t += 1.0 / 60) {
      eng().step(1.0 / 60);
      path.push_back(where());
    }
    Vec3 centre(0);
    // Points spread evenly over one full turn average out to the centre of the circle, so it need
    // not be worked out from the start position.
    for (const Vec3& p : path) centre += p / static_cast<float>(path.size());
    for (const Vec3& p : path) EXPECT_NEAR(m::distance(p, centre), c.radius, 0.03f * c.radius) << c.speed << " m/s";
    // After a full turn the heading is back where it was. The three degrees cover the part of a
    // frame by which the loop misses the exact period.
    EXPECT_NEAR(m::deltaAngle(yaw0, yaw()), 0, 3) << "one whole turn in one period";
  }
  // Right lock turns right: the heading grows.
  build(2);
  rig.input->moveY = rig.input->moveX = 1;
  drive(1.0, 1.0 / 60);
  EXPECT_GT(yaw(), 1);
  // The upper limit matters as well: a small turn to the left could read as just under 360 and
  // would pass the first check alone.
  EXPECT_LT(yaw(), 90);
}

TEST_F(VehicleTest, TheHandbrakeSlidesItToAStopAndTakesTheDriveAway) {
  build(2);
  car->speed = 20;
  rig.input->moveY = 1;
  rig.input->jumpHold = true;
  drive(1.0, 1.0 / 60);
  // The throttle is still held, yet the loss over one second is the full handbrake figure, so the
  // engine adds nothing meanwhile.
  EXPECT_NEAR(car->speed, 20 - car->handbrakeDeceleration, 1e-3f);
  EXPECT_TRUE(car->sliding);
  drive(3.0, 1.0 / 60);
  EXPECT_EQ(car->speed, 0.f);
  EXPECT_FALSE(car->sliding);
  rig.input->jumpHold = false;
  drive(0.5, 1.0 / 60);
  EXPECT_GT(car->speed, 0.f) << "let off, it drives again";
}

TEST_F(VehicleTest, TheDriverSitsUntaggedAndGetsOutBesideHisDoorOrTheOther) {
  struct Case {
    const char* what;
    bool leftBlocked;
    // Either side is 0.6 m out from the bodywork, whose sides are 0.95 m from the centre line.
    float side;  // metres right of the car's centre line where he stands
  } cases[] = {{"his own door", false, -1.55f}, {"the other door", true, 1.55f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The car is turned by 30 degrees so that a mix-up of world and car directions would show in
    // the places checked below.
    build(2, {0, 0, 0}, 30);
    EXPECT_TRUE(car->driven());
    EXPECT_EQ(rig.body->tag(), "Untagged");
    EXPECT_FALSE(rig.walker->enabled());
    EXPECT_FLOAT_EQ(rig.mover->height, car->seatedHeight);
    EXPECT_FALSE(rig.walker->leanCollider->enabled());
    rig.input->moveY = 1;
    drive(1.0, 1.0 / 60);
    EXPECT_TRUE(m::approximately(rig.body->transform().position(), seat->transform().position()));
    EXPECT_NEAR(rig.walker->speed, car->speed, 1e-4f) << "NPCs see him move as fast as his car";

    const engine::Transform& t = car->transform();
    // The wall is centred 1.8 m to the left and is 0.5 m thick, so it begins at 1.55 m, just where
    // he would step out of his own door. It is turned with the car to lie along its side.
    if (c.leftBlocked)
      krv::test::solidBox(eng(), "Wall", t.position() - t.right() * 1.8f + Vec3(0, 1, 0), {0.5f, 2, 8})
          ->transform()
          .setRotation(t.rotation());
    // The new wall needs a frame before getOut can find it in the way.
    frames(1);
    const Vec3 parkedAt = where();
    car->getOut();
    EXPECT_TRUE(car->parked);
    EXPECT_FALSE(car->driven());
    EXPECT_EQ(rig.body->tag(), "Player");
    EXPECT_TRUE(rig.walker->enabled());
    EXPECT_TRUE(rig.walker->leanCollider->enabled());
    // Measured in the car's own space, so the expected numbers hold for any heading. The -0.1 is
    // the seat's place along the car.
    const Vec3 offset = t.inverseTransformPoint(rig.body->transform().position());
    EXPECT_NEAR(offset.x, c.side, 1e-3f);
    EXPECT_NEAR(offset.z, -0.1f, 1e-3f) << "level with the seat";
    EXPECT_NEAR(m::deltaAngle(m::eulerAngles(rig.body->transform().rotation()).y, yaw()), 0, 0.01f);
    EXPECT_NEAR(m::deltaAngle(m::eulerAngles(rig.look->transform().rotation()).y, yaw()), 0, 0.01f) << "his view too";

    // The same record now walks him; the car stays where it was left, and in his way.
    const Vec3 feet = rig.body->transform().position();
    drive(1.0, 1.0 / 60);
    EXPECT_TRUE(m::approximately(where(), parkedAt));
    // The throttle input is still set and now makes him walk; at 4 m/s he is well past 2 m after a
    // second.
    EXPECT_GT(m::distance(rig.body->transform().position(), feet), 2.f);
    EXPECT_FLOAT_EQ(rig.mover->height, 1.8f);
    car->getOut();  // once out, out
    EXPECT_TRUE(m::approximately(where(), parkedAt));
  }
}

TEST_F(VehicleTest, AShotAtTheSeatedDriversChestMeetsHimThroughTheWindowAndOneAtTheDoorMeetsTheCar) {
  build(2);
  frames(1);  // the seated capsule's pose reaches the physics world
  // NPCs aim at a quarter of the player's capsule above his feet; from 12 m off to the left at
  // an enemy's eye height.
  const Vec3 feet = rig.body->transform().position();
  // His feet are at the seat, 1 m up, so a quarter of the seated capsule lifts the aim above the
  // body's edge at 1.15 m.
  const Vec3 chest = feet + Vec3(0, 0.25f * rig.mover->height, 0);
  const Vec3 eye(-12, 1.6f, feet.z);
  auto atChest = engine::Physics::rayCast(eng(), eye, chest - eye);
  ASSERT_TRUE(atChest);
  EXPECT_EQ(&atChest->gameObject(), rig.body) << "over the bodywork, through the window, into the driver";
  // The same place along the car, but at 0.8 m, the middle of the body's height, so the box is met
  // before the driver.
  const Vec3 door(feet.x, 0.8f, feet.z);
  auto atDoor = engine::Physics::rayCast(eng(), eye, door - eye);
  ASSERT_TRUE(atDoor);
  EXPECT_EQ(atDoor->gameObject().name(), "Body") << "the car's body stops what is aimed low";
}

TEST_F(VehicleTest, ACarWithoutABodyStaysAndAMissingEntryKeepsTheScenesFigures) {
  // A missing entry is reported and not fatal: the car keeps the figures it was set up with, here
  // a top speed of 30.
  build(99);
  EXPECT_TRUE(logHas("error: Vehicle on /Car: catalogue/vehicles.json has no entry 99; it keeps the scene's figures"));
  EXPECT_EQ(car->topSpeed, 30.f);

  build(2, {0, 0, 0}, 0, false);
  EXPECT_TRUE(logHas("error: Vehicle on /Car has no BoxCollider for its body; it stays where it is"));
  rig.input->moveY = 1;
  drive(1.0, 1.0 / 60);
  // Compared exactly, since a car without a body must not move at all, even with a second of
  // throttle.
  EXPECT_EQ(where(), Vec3(0.f));
}

TEST_F(VehicleTest, ACatalogueEntryWithABadFigureIsRefusedWithTheFileAndThePlace) {
  const engine::Json good = engine::Json::parse(
      R"({"name": "V", "speed": 100, "reverse": 10, "acceleration": 5, "braking": 8, "turnRadius": 5, "grip": 7})");
  struct Case {
    const char* key;
    engine::Json value;  // null: left out
    const char* message;
  } cases[] = {
      {"speed", nullptr, "v.json: /vehicles/1/speed: missing; expected a number above 0"},
      {"grip", -1, "v.json: /vehicles/1/grip: expected a number above 0, got -1"},
      {"turnRadius", 0, "v.json: /vehicles/1/turnRadius: expected a number above 0, got 0"},
      {"braking", "hard", "v.json: /vehicles/1/braking: expected a number above 0, got \"hard\""},
      {"name", nullptr, "v.json: /vehicles/1/name: expected a text"},
  };
  for (const Case& c : cases) {
    engine::Json bad = good;
    if (c.value.is_null()) bad.erase(c.key);
    else bad[c.key] = c.value;
    try {
      // The faultless entry goes first and the spoiled one second, which is why the messages name
      // index 1: the place is counted, not fixed.
      kit::VehicleCatalogue::parse({{"vehicles", {good, bad}}}, "v.json");
      // Reached if parse did not throw, which means the bad figure was let through.
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const kit::CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The shop's own file: km/h become m/s.
  const kit::VehicleStats* police = eng().service<kit::VehicleCatalogue>().vehicle(2);
  ASSERT_NE(police, nullptr);
  EXPECT_EQ(police->name, "Police Interceptor");
  // 50 m/s is 180 km/h, divided by 3.6 on loading.
  EXPECT_FLOAT_EQ(police->topSpeed, 50.f);
}

TEST_F(VehicleTest, TheChaseCameraStaysBehindTheCarAndThisSideOfAWall) {
  for (bool wall : {false, true}) {
    build(2);
    engine::GameObject* go = eng().createDetached("ChaseCam");
    auto* chase = go->addComponent<kit::ChaseCamera>();
    chase->vehicle = car;
    chase->playerObj = rig.body;
    eng().goLive(*go);
    rig.input->moveY = 1;
    rig.input->moveX = 0.5f;
    // A long bend and then a straight stretch: the camera has to come round with the car and gets
    // two seconds to settle behind it.
    drive(3.0, 1.0 / 60);
    rig.input->moveX = 0;
    drive(2.0, 1.0 / 60);
    const engine::Transform& cam = go->transform();
    const engine::Transform& t = car->transform();
    rig.input->moveY = 0;
    // Stopped first, so the wall can be placed behind the car without the car driving away from
    // it.
    car->speed = 0;
    if (wall) {
      // A wall across the way 3 m behind the car.
      krv::test::solidBox(eng(), "Wall", t.position() - t.forward() * 3.5f + Vec3(0, 2, 0), {8, 4, 1})
          ->transform()
          .setRotation(t.rotation());
      frames(2);
    }
    const Vec3 back = cam.position() - t.position();
    // The camera's offset along the car's heading, negative when behind. With the wall, its near
    // face is 3 m back, so the camera must be pulled in to between 0.5 m and 3 m.
    EXPECT_LT(glm::dot(back, t.forward()), wall ? -0.5f : -6.f) << "behind";
    if (wall) {
      EXPECT_GT(glm::dot(back, t.forward()), -3.f) << "in front of the wall";
    }
    // The product of two unit directions: above 0.8 they are less than about 37 degrees apart.
    EXPECT_GT(glm::dot(cam.forward(), t.forward()), 0.8f) << "looking the car's way";
  }
}

TEST_F(VehicleTest, DrivingAllocatesNothingPerFrame) {
  build(2);
  krv::test::solidBox(eng(), "Wall", {8, 2, 100}, {1, 4, 200});
  rig.input->moveY = 1;
  rig.input->moveX = 0.6f;
  // What is set up once on first use is paid for here, before the counter starts. The stretch that
  // is counted still has the wall contact in it, not just free driving.
  drive(2.0, 1.0 / 60);  // into the wall and along it
  krv::test::AllocationCounter counter;
  drive(1.0, 1.0 / 60);
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
