/*
 * Turns the component's editable fields into values fit for drawing and picks the component in
 * force. Enabled components put themselves in a list shared per engine; current() walks it and
 * takes values() from the first whose object is active in the hierarchy, or the defaults if there
 * is none.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

KRV_REGISTER(RenderSettings, Component)

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
  t.field("ambientColor", &RenderSettings::ambientColor)
      .field("backgroundColor", &RenderSettings::backgroundColor)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogStart", &RenderSettings::fogStart)
      .field("fogEnd", &RenderSettings::fogEnd);
}

float RenderSettings::Values::fogAmount(float metres) const {
  if (!fog) return 0.f;
  if (!(metres > fogStart)) return 0.f;  // NaN distance: no fog
  // With fog from 60 to 400 m, 230 m gives 170 / 340 = 0.5; past 400 m the share is held at 1.
  return std::min((metres - fogStart) / (fogEnd - fogStart), 1.f);
}

namespace {

// Finite and not negative, channel by channel; a channel that is not takes the default's.
Vec3 saneColour(const Vec4& c, const Vec3& fallback) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = std::isfinite(c[i]) ? std::max(c[i], 0.f) : fallback[i];
  return out;
}

}  // namespace

RenderSettings::Values RenderSettings::values() const {
  const Values d;
  Values v;
  v.ambient = saneColour(ambientColor, d.ambient);
  v.background = saneColour(backgroundColor, d.background);
  v.fog = fog;
  v.fogColor = saneColour(fogColor, d.fogColor);
  // The start is settled first because the check on the end below is measured from it.
  v.fogStart = std::isfinite(fogStart) ? std::max(fogStart, 0.f) : d.fogStart;
  v.fogEnd = std::isfinite(fogEnd) ? fogEnd : d.fogEnd;
  // An end at or before the start makes the fog a sharp wall at the start.
  if (!(v.fogEnd > v.fogStart + 1e-3f)) v.fogEnd = v.fogStart + 1e-3f;
  return v;
}

RenderSettings::Values RenderSettings::current(Engine& engine) {
  for (RenderSettings* s : engine.sharedValues<Shared>().enabled)
    if (s->gameObject().activeInHierarchy()) return s->values();
  return Values{};
}

void RenderSettings::onEnable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  // A component already in the list keeps its place, since the order decides which one is in
  // force.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void RenderSettings::onDisable() {
  auto& list = engine().sharedValues<Shared>().enabled;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
