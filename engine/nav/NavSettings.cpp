/*
 * Fills a NavSettings from parsed JSON and hashes the fields that shape a mesh. fromJson starts
 * from the struct's defaults and passes its fields to a Reader, which overwrites a field only when
 * the value found passes its check. An absent key is skipped silently; a bad one is logged with
 * the value that stays in force.
 */
#include "engine/nav/NavSettings.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/nav/NavHash.h"

namespace engine {

namespace {

class Reader {
 public:
  Reader(const Json& json, Log& log) : json_(json), log_(log) {}

  void number(const char* name, float& out, float lo, float hi, const char* unit) {
    const Json* v = find(name);
    if (!v) return;
    // is_number() has to come first, since get<double>() throws on a string or an object.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo || v->get<double>() > hi) {
      bad(name, "a number of " + std::string(unit) + " from " + fmt(lo) + " to " + fmt(hi), fmt(out));
      return;
    }
    out = v->get<float>();
  }
  void whole(const char* name, int& out, int lo, int hi) {
    const Json* v = find(name);
    if (!v) return;
    // 128.0 is a float to the JSON library and is refused. The range is checked in 64 bits, so the
    // cast to int below cannot overflow.
    bool ok = v->is_number_integer() && v->get<int64_t>() >= lo && v->get<int64_t>() <= hi;
    if (!ok) {
      bad(name, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), std::to_string(out));
      return;
    }
    out = static_cast<int>(v->get<int64_t>());
  }
  /// A mask as a number, or as a list of layer numbers 0..31.
  void layers(const char* name, uint32_t& out) {
    const Json* v = find(name);
    if (!v) return;
    if (v->is_number_integer() && v->get<int64_t>() >= 0 && v->get<int64_t>() <= 0xffffffffll) {
      out = static_cast<uint32_t>(v->get<int64_t>());
      return;
    }
    if (v->is_array()) {
      // Collected in a local mask, so one bad entry rejects the whole list and leaves `out` alone.
      // [0, 3] gives 1 | 8 = 9, a repeated layer changes nothing, and an empty list gives 0, no
      // layer at all.
      uint32_t m = 0;
      bool ok = true;
      for (const Json& e : *v) {
        if (!e.is_number_integer() || e.get<int64_t>() < 0 || e.get<int64_t>() > 31) ok = false;
        else m |= 1u << e.get<int>();
      }
      if (ok) {
        out = m;
        return;
      }
    }
    bad(name, "a layer mask or a list of layers 0..31", std::to_string(out));
  }

 private:
  const Json* find(const char* name) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(name);
    return it == json_.end() ? nullptr : &*it;
  }
  // Only for a name that find() finds: the result is dereferenced to print the value.
  void bad(const char* name, const std::string& expected, const std::string& kept) {
    log_.error(std::string("nav settings: ") + name + " must be " + expected + ", not " + find(name)->dump() +
               "; using " + kept);
  }
  // to_string writes six decimals: 0.050000 becomes 0.05. With 20.000000 the zeros go first, then
  // the point, which has kept the loop from eating the 0 of 20.
  static std::string fmt(float v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  const Json& json_;
  Log& log_;
};

}  // namespace

NavSettings NavSettings::fromJson(const Json& json, Log& log) {
  NavSettings s;
  if (!json.is_object()) {
    // null counts as having no settings and is not logged.
    if (!json.is_null()) log.error("nav settings: not an object (" + std::string(json.type_name()) + "); using defaults");
    return s;
  }
  Reader r(json, log);
  r.number("agentRadius", s.agentRadius, 0.f, kMaxAgentRadius, "metres");
  r.number("agentHeight", s.agentHeight, kMinAgentHeight, kMaxAgentHeight, "metres");
  r.number("maxClimb", s.maxClimb, 0.f, kMaxClimb, "metres");
  r.number("maxSlope", s.maxSlope, 0.f, 89.f, "degrees");
  r.number("cellSize", s.cellSize, kMinCellSize, kMaxCellSize, "metres");
  r.number("cellHeight", s.cellHeight, kMinCellHeight, kMaxCellHeight, "metres");
  r.whole("tileSize", s.tileSize, kMinTileSize, kMaxTileSize);
  r.number("regionMinSize", s.regionMinSize, 0.f, 150.f, "cells");
  r.number("regionMergeSize", s.regionMergeSize, 0.f, 150.f, "cells");
  r.number("edgeMaxLength", s.edgeMaxLength, 0.f, 1000.f, "metres");
  r.number("edgeMaxError", s.edgeMaxError, 0.1f, 10.f, "cells");
  r.number("detailSampleDistance", s.detailSampleDistance, 0.f, 64.f, "cells");
  r.number("detailSampleMaxError", s.detailSampleMaxError, 0.f, 64.f, "cell heights");
  r.layers("layerMask", s.layerMask);
  r.whole("buildThreads", s.buildThreads, 0, 256);
  r.whole("maxAgents", s.maxAgents, 1, 65536);
  return s;
}

// A new field that shapes the mesh must be added here, or two different settings hash alike.
uint64_t NavSettings::buildHash() const {
  NavHash h;
  h.value(agentRadius);
  h.value(agentHeight);
  h.value(maxClimb);
  h.value(maxSlope);
  h.value(cellSize);
  h.value(cellHeight);
  h.value(tileSize);
  h.value(regionMinSize);
  h.value(regionMergeSize);
  h.value(edgeMaxLength);
  h.value(edgeMaxError);
  h.value(detailSampleDistance);
  h.value(detailSampleMaxError);
  // The layer mask shapes the mesh only through the geometry it lets in, which is hashed itself.
  return h.result();
}

}  // namespace engine
