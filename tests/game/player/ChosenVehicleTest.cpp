// The vehicle chosen in the shop is the car of a vehicle start: the model shown, its figures,
// body, seat and wheels, for a table of stored choices and ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "game/level/tirerotate4.h"
#include "engine/ui/Text.h"
#include "game/player/ChosenVehicle.h"
#include "game/player/VehicleHud.h"
#include "kit/vehicle/Vehicle.h"
#include "kit/vehicle/VehicleCatalogue.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vec3;

// The pointers lead into the engine that build() made last. Another build() destroys that engine,
// so nothing taken from them may be kept across two calls.
class ChosenVehicleTest : public krv::test::EngineFixture {
 protected:
  kit::Vehicle* vehicle = nullptr;
  game::ChosenVehicle* chosen = nullptr;
  std::vector<engine::GameObject*> models;

  /// A fresh run with the store as given, and a car of six models (model i: wheels of 0.3 + i/100 m).
  void build(std::initializer_list<std::pair<const char*, int>> keys) {
    engine::EngineConfig cfg;
    cfg.echoLog = false;
    engine_ = std::make_unique<engine::Engine>(std::move(cfg));
    // The keys are stored before the car goes live, so the choice is in place when its components
    // start.
    for (auto [key, value] : keys) eng().store().setInt(key, value);
    engine::GameObject* car = eng().createDetached("Car");
    vehicle = car->addComponent<kit::Vehicle>();
    chosen = car->addComponent<game::ChosenVehicle>();
    models.clear();
    for (int i = 0; i < 6; ++i) {
      engine::GameObject* m = eng().createDetached("Model" + std::to_string(i), &car->transform());
      // All six models start switched off, so the one found active later was switched on by the
      // component under test.
      m->setActive(false);
      m->addComponent<engine::BoxCollider>()->size = {1.f + 0.1f * static_cast<float>(i), 1.f, 4.f};
      // The wheels' height above their model is what wheelRadius is checked against: model 2 has
      // them at 0.3 + 0.02 = 0.32 m. The front wheel's z of 1.3 and the rear's of -1.2 give the
      // wheel base of 2.5 m whatever the model.
      const float r = 0.3f + 0.01f * static_cast<float>(i);
      engine::GameObject* front = eng().createDetached("WheelFL", &m->transform());
      front->transform().setLocalPosition({-0.8f, r, 1.3f});
      eng().createDetached("Spin", &front->transform())->addComponent<game::tirerotate4>();
      eng().createDetached("WheelRL", &m->transform())->transform().setLocalPosition({-0.8f, r, -1.2f});
      eng().createDetached("Seat", &m->transform())->transform().setLocalPosition({-0.4f, 0.9f, 0.f});
      models.push_back(m);
      chosen->models.emplace_back(m);
    }
    // Comes last, when the whole tree and the model list are complete; the frame after it lets the
    // start-up work run before a test looks.
    eng().goLive(*car);
    frames(1);
  }
};

TEST_F(ChosenVehicleTest, TheStoredChoiceDrivesWhenItIsOwnedElseModelZero) {
  struct Case {
    const char* what;
    // In a list that is not empty the selectbike pair must come first, since the last check of the
    // loop takes the stored choice from keys.begin().
    std::initializer_list<std::pair<const char*, int>> keys;
    int model;
    const char* logLine;  // null: none
  } cases[] = {
      {"nothing stored", {}, 0, nullptr},
      {"an owned model", {{"selectbike", 2}, {"Gun2", 1}}, 2, nullptr},
      {"any value but 0 owns it", {{"selectbike", 3}, {"Gun3", 2}}, 3, nullptr},
      {"always owned from 5 on", {{"selectbike", 5}}, 5, nullptr},
      {"a locked model", {{"selectbike", 4}}, 0, "ChosenVehicle: selectbike 4 is not owned; driving model 0"},
      {"past the shop", {{"selectbike", 9}}, 0, "ChosenVehicle: selectbike 9 is not a vehicle of the shop; driving model 0"},
      {"below it", {{"selectbike", -2}}, 0, "ChosenVehicle: selectbike -2 is not a vehicle of the shop; driving model 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.keys);
    EXPECT_EQ(chosen->model, c.model);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(models[static_cast<size_t>(i)]->activeSelf(), i == c.model) << i;
    // The expected figures are read from the catalogue itself, so retuning a vehicle there needs
    // no change here.
    const kit::VehicleStats& s = *eng().service<kit::VehicleCatalogue>().vehicle(c.model);
    EXPECT_EQ(vehicle->topSpeed, s.topSpeed);
    EXPECT_EQ(vehicle->grip, s.grip);
    engine::GameObject& m = *models[static_cast<size_t>(c.model)];
    EXPECT_EQ(vehicle->body.get(), m.getComponent<engine::BoxCollider>());
    EXPECT_EQ(vehicle->seat->name(), "Seat");
    EXPECT_EQ(vehicle->seat->transform().parent(), &m.transform());
    // One wheel, because build() makes a WheelFL without a right-hand partner.
    ASSERT_EQ(vehicle->frontWheels.size(), 1u);
    EXPECT_FLOAT_EQ(vehicle->wheelRadius, 0.3f + 0.01f * static_cast<float>(c.model));
    EXPECT_FLOAT_EQ(vehicle->wheelBase, 2.5f);
    if (c.logLine) {
      EXPECT_TRUE(logHas(c.logLine));
    }
    // A refused choice stays stored: with selectbike 4 the car is model 0, yet the key must still
    // read 4.
    EXPECT_EQ(eng().store().getInt("selectbike"), c.keys.size() ? c.keys.begin()->second : 0) << "nothing is written";
  }
}

TEST_F(ChosenVehicleTest, TheWheelsSpinWithTheCarsSpeed) {
  build({{"selectbike", 1}, {"Gun1", 1}});
  // Without drag the speed stays at 6 m/s, so the expected angle is simply rate times time.
  vehicle->rollingDrag = 0;
  vehicle->speed = 6;
  // Relies on the order in build(): WheelFL is the model's first child and Spin the wheel's first.
  engine::Transform& spin = models[1]->transform().children()[0]->children()[0]->gameObject().transform();
  frames(1);
  const engine::Quat before = spin.localRotation();
  // Six frames keep the turn below 180 degrees. Ten would turn the wheel by about 185, which the
  // angle between two rotations shows as 175.
  frames(6);
  // 6 m/s on wheels of 0.31 m: 1109 degrees a second, 111 in a tenth of a second.
  EXPECT_NEAR(engine::math::angle(before, spin.localRotation()), 6.f / 0.31f * 0.1f * engine::math::kRad2Deg, 0.5f);
}

TEST_F(ChosenVehicleTest, TheHudShowsTheSpeedAndAFrameAllocatesNothing) {
  build({});
  engine::GameObject* hud = eng().createDetached("CarCanvas");
  auto* panel = hud->addComponent<game::VehicleHud>();
  panel->vehicle = vehicle;
  panel->speedText = eng().createDetached("Speed", &hud->transform())->addComponent<engine::ui::Text>();
  engine::GameObject* onFoot = eng().createDetached("Controls");
  panel->onFootHud.emplace_back(onFoot);
  // Goes live before the car's panel, so it is active when that panel starts and has something to
  // hide.
  eng().goLive(*onFoot);
  eng().goLive(*hud);
  EXPECT_FALSE(onFoot->activeSelf()) << "the on-foot controls are away while the car's are shown";
  vehicle->speed = 20;  // rolling to a stop: the speed and the wheels change every frame
  frames(2);
  EXPECT_EQ(panel->speedText->text, "72 km/h");  // 19.95 m/s
  // Counting starts after two frames have run, which keeps start-up allocations out. The expected
  // string further down is built once the count has been read, since building it may allocate.
  krv::test::AllocationCounter counter;
  frames(120);
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(panel->speedText->text, std::to_string(static_cast<int>(std::lround(vehicle->speed * 3.6f))) + " km/h");
  hud->setActive(false);
  EXPECT_TRUE(onFoot->activeSelf()) << "and back when it goes";
}

}  // namespace
