/*
 * Reads a material from strict JSON and writes its state back out as JSON. load() starts from a
 * default Material and overrides what the file names, so a missing key keeps its default, while an
 * unknown key or a wrong type fails the load. The texture comes from the asset cache and is shared
 * with other users of the same path.
 */
#include "engine/assets/Material.h"

#include <cfloat>
#include <cmath>

#include "engine/assets/Assets.h"

namespace engine {

float Material::getFloat(std::string_view name, float fallback) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

// The name is copied into a std::string only when it is new; changing an existing value allocates
// no key.
void Material::setFloat(std::string_view name, float value) {
  auto it = floats_.find(name);
  if (it == floats_.end()) floats_.emplace(std::string(name), value);
  else it->second = value;
}

bool Material::hasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

std::shared_ptr<Material> Material::load(Assets& assets, const std::string& path) {
  auto fail = [&](const std::string& why) -> AssetError { return AssetError("material " + path + ": " + why); };
  // Refuses numbers a float cannot hold: 1e39 is a valid JSON double but exceeds FLT_MAX, about
  // 3.4e38.
  auto finite = [](const Json& v) {
    return v.is_number() && std::fabs(v.get<double>()) <= static_cast<double>(FLT_MAX);
  };
  Json j;
  try {
    j = Json::parse(assets.readFile(path));
  } catch (const Json::exception& e) {
    throw fail(std::string("not valid JSON: ") + e.what());
  } catch (const AssetError& e) {
    throw fail(e.what());
  }
  if (!j.is_object()) throw fail("expected an object");
  auto m = std::make_shared<Material>();
  for (auto& [key, v] : j.items()) {
    if (key == "mainTexture") {
      // null means no texture, the same form reflectedFields() writes.
      if (v.is_null()) continue;
      if (!v.is_string()) throw fail("\"mainTexture\" must be a path under content/");
      try {
        m->mainTexture = assets.load<Texture>(v.get<std::string>());
      } catch (const AssetError& e) {
        // Wrapped again so that the message names the material as well as the texture that failed.
        throw fail(e.what());
      }
    } else if (key == "color") {
      if (!v.is_array() || v.size() != 4) throw fail("\"color\" must be [r, g, b, a] from 0 to 1");
      for (size_t i = 0; i < 4; ++i) {
        if (!finite(v[i])) throw fail("\"color\" must be [r, g, b, a] from 0 to 1");
        m->color[static_cast<int>(i)] = v[i].get<float>();
      }
    } else if (key == "floats") {
      if (!v.is_object()) throw fail("\"floats\" must map names to numbers");
      for (auto& [name, f] : v.items()) {
        if (!finite(f)) throw fail("float \"" + name + "\" must be a number");
        m->setFloat(name, f.get<float>());
      }
    } else {
      throw fail("unknown key \"" + key + "\"");
    }
  }
  return m;
}

}  // namespace engine

namespace engine {

// The result also holds "path", a key that load() refuses, so it is not a material file as it
// stands.
Json Material::reflectedFields() const {
  Json floats = Json::object();
  for (const auto& [name, value] : floats_) floats[name] = value;
  return {{"path", path},
          {"mainTexture", mainTexture ? Json(mainTexture->path) : Json(nullptr)},
          {"color", {color.x, color.y, color.z, color.w}},
          {"floats", floats}};
}

}  // namespace engine
