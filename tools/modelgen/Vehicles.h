#pragma once
// The vehicles of content/catalogue/vehicles.json (vehicles/vehicle_K.glb for entry K, in shop
// order) and the parked cars of the streets. A vehicle stands on the origin facing +z; its
// wheels are nodes of their own (WheelFL, WheelFR, WheelRL, WheelRR, or WheelF and WheelR on two
// wheels) sharing one wheel mesh, so they can be turned; a Seat node marks where the driver sits.
// The police car's paint is the "Livery" material, textured with textures/gameplay/livery_0.png
// on its sides: the level set-up's livery textures (livery_0..3) dress it for each mode.
#include <string>
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

struct VehicleEntry {
  std::string name;
  std::string shape;  ///< scooter, car, van or bike
  Vec4 color{0.5f, 0.5f, 0.5f, 1.f};
};

std::vector<NamedModel> vehicleModels(const std::vector<VehicleEntry>& catalogue);
/// The police car on its own (vehicles/police_car.glb), for the gameplay scene's car.
NamedModel policeCar();
/// Parked cars in a few colours and shapes (props/parked_car_K.glb).
std::vector<NamedModel> parkedCars();

}  // namespace modelgen
