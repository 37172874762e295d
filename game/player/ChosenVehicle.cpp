/*
 * Settles the vehicle once at creation, then feeds its wheels every frame. awake turns the stored
 * choice into a model that is in range and owned, shows that model's object and copies its parts
 * into the kit's vehicle; update passes the vehicle's wheelSpin on to the wheels collected there.
 * An early exit from awake leaves tires_ empty, so update then turns nothing.
 */
#include "game/player/ChosenVehicle.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "game/flow/ProgressKeys.h"
#include "kit/vehicle/Vehicle.h"
#include "kit/vehicle/VehicleCatalogue.h"

namespace game {

KRV_REGISTER(ChosenVehicle, engine::Component)

void ChosenVehicle::reflect(engine::TypeBuilder<ChosenVehicle>& t) {
  t.field("models", &ChosenVehicle::models).field("model", &ChosenVehicle::model);
}

namespace {
// Depth first, so the first match in child order wins, however deep it lies; null when no
// descendant has the name.
engine::GameObject* childNamed(const engine::GameObject& parent, std::string_view name) {
  for (engine::Transform* c : parent.transform().children()) {
    if (c->gameObject().name() == name) return &c->gameObject();
    if (engine::GameObject* deeper = childNamed(c->gameObject(), name)) return deeper;
  }
  return nullptr;
}
}  // namespace

bool ChosenVehicle::owned(engine::Store& store, int model) {
  // Just 1 to 4 need a look at the store: 0 and 5 pass without one, and -1 is refused.
  if (model < 1 || model > 4) return model >= 0;
  return store.getInt(krv::flow::gunKey(model)) != 0;
}

int ChosenVehicle::chosen(engine::Store& store, int count) {
  const int stored = store.getInt(krv::flow::kSelectBike);
  return stored >= 0 && stored < count && owned(store, stored) ? stored : 0;
}

void ChosenVehicle::awake() {
  engine::Store& store = engine().store();
  const int catalogued = static_cast<int>(engine().service<kit::VehicleCatalogue>().vehicles().size());
  // The smaller size keeps the index valid in both lists: with 6 models and 5 catalogue entries, a
  // stored 5 falls back to 0.
  const int count = std::min(static_cast<int>(models.size()), catalogued);
  model = chosen(store, count);
  const int stored = store.getInt(krv::flow::kSelectBike);
  if (stored != model)
    log("ChosenVehicle: selectbike " + std::to_string(stored) + " is " +
        (stored >= 0 && stored < count ? "not owned" : "not a vehicle of the shop") + "; driving model " +
        std::to_string(model));
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i]) models[i]->setActive(static_cast<int>(i) == model);

  vehicle_ = getComponent<kit::Vehicle>();
  // chosen returns 0 even for an empty list, so the size is checked again here.
  engine::GameObject* shown = model < static_cast<int>(models.size()) ? models[static_cast<size_t>(model)].get() : nullptr;
  if (!vehicle_ || !shown) {
    log("error: ChosenVehicle on " + gameObject().path() + " needs the kit's Vehicle beside it and model " +
        std::to_string(model) + " in models");
    return;
  }
  kit::Vehicle& v = *vehicle_;
  v.catalogueIndex = model;
  v.body = shown->getComponentInChildren<engine::BoxCollider>();
  if (engine::GameObject* seat = childNamed(*shown, "Seat")) v.seat = seat;
  v.frontWheels.clear();
  for (const char* name : {"WheelFL", "WheelFR", "WheelF"})
    if (engine::GameObject* w = childNamed(*shown, name)) v.frontWheels.emplace_back(w);
  // A wheel's centre stands its radius above the ground the car stands on.
  engine::GameObject* rear = childNamed(*shown, "WheelRL");
  if (!rear) rear = childNamed(*shown, "WheelR");
  if (!v.frontWheels.empty() && rear) {
    // Measured in the car's own space, so its place and heading don't matter. A front wheel at y
    // 0.35, z 1.3 and a rear one at z -1.2 give radius 0.35 and wheel base 2.5; a result of 0 or
    // less is dropped and the vehicle keeps its own figure.
    const engine::Vec3 front = transform().inverseTransformPoint(v.frontWheels.front()->transform().position());
    const engine::Vec3 back = transform().inverseTransformPoint(rear->transform().position());
    if (front.y > 0.f) v.wheelRadius = front.y;
    if (front.z - back.z > 0.f) v.wheelBase = front.z - back.z;
  }
  tires_.clear();
  for (tirerotate* t : shown->getComponentsInChildren<tirerotate>()) tires_.emplace_back(t);
}

void ChosenVehicle::update() {
  const kit::Vehicle* v = vehicle_.get();
  if (!v) return;
  for (const auto& t : tires_)
    if (t) t->Tirespeed = v->wheelSpin;
}

}  // namespace game
