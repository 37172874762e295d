#include "tools/modelgen/Streets.h"

#include <cstdint>
#include <string>

namespace modelgen {

namespace {

using nlohmann::json;

struct Random {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.f;
  }
};

json prop(const std::string& name, const std::string& model, float x, float z, float yaw) {
  auto r = [](float v) { return std::round(v * 100.f) / 100.f; };
  return {{"name", name},
          {"position", {r(x), 0, r(z)}},
          {"rotation", {0, r(yaw), 0}},
          {"components", json::array({{{"type", "MeshRenderer"}, {"fields", {{"model", {{"asset", "models/props/" + model + ".glb"}}}}}}})}};
}

}  // namespace

json streetProps(int env) {
  Random rnd{static_cast<uint32_t>(1000 + env * 77)};
  json children = json::array();
  int n = 0;
  auto add = [&](const std::string& model, float x, float z, float yaw) {
    children.push_back(prop(model + std::to_string(n++), model, x, z, yaw));
  };
  // Lamps on both kerbs, staggered, arms over the road.
  for (float z = 0.f; z <= 840.f; z += 30.f) {
    add("lamp", -13.f, z, 90.f);
    add("lamp", 13.f, z + 15.f, -90.f);
  }
  // Parked cars in both kerb lanes, nose with the traffic, gaps between them.
  for (float z = 10.f; z <= 820.f; z += 35.f + rnd.next() * 40.f) {
    const bool left = rnd.next() < 0.5f;
    const int model = static_cast<int>(rnd.next() * 3.f) % 3;
    add("parked_car_" + std::to_string(model), left ? -11.f : 11.f, z, left ? 180.f : 0.f);
  }
  // Trees or pines along the pavements, benches between them facing the road.
  const char* tree = env == 3 ? "pine" : "tree";
  const float treeEvery = env == 2 ? 80.f : 40.f;
  for (float z = 20.f; z <= 830.f; z += treeEvery) {
    add(tree, -19.f, z + rnd.next() * 6.f, rnd.next() * 360.f);
    add(tree, 19.f, z + 20.f + rnd.next() * 6.f, rnd.next() * 360.f);
  }
  for (float z = 45.f; z <= 830.f; z += env == 4 ? 45.f : 90.f) {
    add("bench", -17.f, z, 90.f);
    add("bin", -17.f, z + 2.f, 0.f);
    add("bench", 17.f, z + 30.f, -90.f);
  }
  for (float z = 25.f; z <= 830.f; z += 120.f) add("hydrant", 13.5f, z, 0.f);
  // Crates stacked by the blocks' walls.
  for (float z = 60.f; z <= 800.f; z += 150.f + rnd.next() * 60.f) {
    const float x = rnd.next() < 0.5f ? -23.5f : 23.5f;
    add("crate", x, z, rnd.next() * 30.f);
    add("crate", x, z + 1.1f, rnd.next() * 30.f);
  }
  // The robbery city has a police cordon at its bank; the others some roadworks.
  if (env == 2) {
    for (int i = 0; i < 5; ++i) add("road_barrier", -20.f, 290.f + i * 2.2f, 90.f);
    for (int i = 0; i < 4; ++i) add("barrier", -15.f, 288.f + i * 2.5f, 90.f);
    for (int i = 0; i < 6; ++i) add("cone", -12.5f, 286.f + i * 3.f, 0.f);
  } else {
    const float z = 150.f + env * 60.f;
    for (int i = 0; i < 3; ++i) add("barrier", 15.f, z + i * 2.2f, 90.f);
    for (int i = 0; i < 4; ++i) add("cone", 12.5f, z - 2.f + i * 2.5f, 0.f);
    add("road_barrier", 16.f, z + 8.f, 90.f);
  }
  return {{"objects", json::array({{{"name", "Props"}, {"children", children}}})}};
}

}  // namespace modelgen
