/*
 * Gives each light a usable direction and colour, replacing bad values, and keeps the shared list
 * of enabled lights in step with enabling and disabling.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(Light, Component)

void Light::reflect(TypeBuilder<Light>& t) { t.field("color", &Light::color).field("intensity", &Light::intensity); }

Vec3 Light::direction() const {
  Vec3 d = math::normalized(transform().forward());
  // A unit vector measures 1; a length of 0 or NaN fails this test and selects the default
  // forward.
  return glm::length(d) > 0.5f ? d : math::forward();
}

Vec3 Light::radiance() const {
  const float k = std::isfinite(intensity) && intensity > 0.f ? intensity : 0.f;
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = std::isfinite(color[i]) && color[i] > 0.f ? color[i] * k : 0.f;
  return out;
}

void Light::onEnable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Light::onDisable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  // Shifting the rest down, unlike a swap with the last, keeps the order of activation.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
