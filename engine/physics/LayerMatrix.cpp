/*
 * Keeps one 32-bit mask per layer, where bit b of mask a says that a and b collide, and the layer
 * names used to look those numbers up. load() resets both tables, reads the names, then clears the
 * bits of the ignored pairs. The names must come first, because a pair may refer to its layers by
 * name.
 */
#include "engine/physics/LayerMatrix.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
const std::string kNoName;
bool inRange(int l) { return l >= 0 && l < kLayerCount; }
}  // namespace

LayerMatrix::LayerMatrix() { masks_.fill(kAllLayers); }

const std::string& LayerMatrix::name(int l) const { return inRange(l) ? names_[static_cast<size_t>(l)] : kNoName; }

int LayerMatrix::layer(std::string_view n) const {
  // Unnamed layers hold an empty string, so without this an empty name would find the first of
  // them.
  if (n.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names_[static_cast<size_t>(i)] == n) return i;
  return -1;
}

uint32_t LayerMatrix::mask(std::initializer_list<std::string_view> names) const {
  uint32_t m = 0;
  for (std::string_view n : names)
    if (int l = layer(n); l >= 0) m |= 1u << l;
  return m;
}

bool LayerMatrix::collide(int a, int b) const {
  // The range checks come first: shifting a 32-bit mask by 32 or more is undefined.
  return inRange(a) && inRange(b) && (masks_[static_cast<size_t>(a)] >> b & 1u) != 0;
}

// Writes both masks so the table stays symmetric: switching off (8, 9) clears bit 9 of mask 8 and
// bit 8 of mask 9.
void LayerMatrix::setCollide(int a, int b, bool on) {
  if (!inRange(a) || !inRange(b)) return;
  auto set = [on](uint32_t& m, int bit) { m = on ? (m | 1u << bit) : (m & ~(1u << bit)); };
  set(masks_[static_cast<size_t>(a)], b);
  set(masks_[static_cast<size_t>(b)], a);
}

uint32_t LayerMatrix::collisionMask(int l) const { return inRange(l) ? masks_[static_cast<size_t>(l)] : 0u; }

void LayerMatrix::load(const Json& s, Log& log) {
  names_.fill({});
  masks_.fill(kAllLayers);
  if (!s.is_object()) return;
  if (auto it = s.find("layers"); it != s.end()) {
    if (!it->is_array()) {
      log.error("physics settings: \"layers\" must be a list of names; layers left unnamed");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& n = (*it)[i];
        if (i >= static_cast<size_t>(kLayerCount)) {
          log.error("physics settings: more than 32 layers; the rest are ignored");
          break;
        }
        if (n.is_string()) names_[i] = n.get<std::string>();
        else if (!n.is_null()) log.error("physics settings: layer " + std::to_string(i) + " name is not a text");
      }
    }
  }
  // Turns a number or a name into a layer, or -1 for anything that is neither or names no layer.
  auto resolve = [&](const Json& v) -> int {
    if (v.is_number_integer()) {
      int l = v.get<int>();
      return inRange(l) ? l : -1;
    }
    if (v.is_string()) return layer(v.get<std::string>());
    return -1;
  };
  if (auto it = s.find("ignoreLayerCollisions"); it != s.end()) {
    if (!it->is_array()) {
      log.error("physics settings: \"ignoreLayerCollisions\" must be a list of layer pairs; all layers collide");
      return;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& p = (*it)[i];
      int a = p.is_array() && p.size() == 2 ? resolve(p[0]) : -1;
      int b = p.is_array() && p.size() == 2 ? resolve(p[1]) : -1;
      if (a < 0 || b < 0) {
        log.error("physics settings: ignoreLayerCollisions entry " + std::to_string(i) + " " + p.dump() +
                  " does not name two layers; skipped");
        continue;
      }
      setCollide(a, b, false);
    }
  }
}

}  // namespace engine
