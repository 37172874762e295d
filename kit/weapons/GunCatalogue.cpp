#include "kit/weapons/GunCatalogue.h"

#include <cmath>

#include "engine/assets/Assets.h"

namespace kit {

namespace {

struct Reader {
  const std::string& file;
  std::string where;

  [[noreturn]] void fail(const std::string& key, const std::string& why) const {
    throw CatalogueError(file + ": " + where + "/" + key + ": " + why);
  }
  float number(const engine::Json& entry, const char* key, bool zeroAllowed) const {
    auto it = entry.find(key);
    const char* expected = zeroAllowed ? "a number 0 or more" : "a number above 0";
    if (it == entry.end()) fail(key, std::string("missing; expected ") + expected);
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        (!zeroAllowed && it->get<double>() == 0) || it->get<double>() > 1e6)
      fail(key, std::string("expected ") + expected + ", got " + it->dump());
    return it->get<float>();
  }
  int whole(const engine::Json& entry, const char* key) const {
    auto it = entry.find(key);
    if (it == entry.end()) fail(key, "missing; expected a whole number above 0");
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100000)
      fail(key, "expected a whole number above 0, got " + it->dump());
    return static_cast<int>(it->get<int64_t>());
  }
};

}  // namespace

bool fireModeFromName(std::string_view name, FireMode& out) {
  if (name == "semi") out = FireMode::Semi;
  else if (name == "auto") out = FireMode::Auto;
  else if (name == "burst") out = FireMode::Burst;
  else return false;
  return true;
}

const char* fireModeName(FireMode mode) {
  switch (mode) {
    case FireMode::Auto: return "auto";
    case FireMode::Burst: return "burst";
    case FireMode::Semi: break;
  }
  return "semi";
}

std::vector<GunStats> GunCatalogue::parse(const engine::Json& document, const std::string& file) {
  auto guns = document.is_object() ? document.find("guns") : document.end();
  if (!document.is_object() || guns == document.end() || !guns->is_array())
    throw CatalogueError(file + ": expected {\"guns\": [...]}");
  std::vector<GunStats> out;
  for (size_t i = 0; i < guns->size(); ++i) {
    const engine::Json& e = (*guns)[i];
    Reader r{file, "/guns/" + std::to_string(i)};
    if (!e.is_object()) throw CatalogueError(file + ": " + r.where + ": expected an object");
    GunStats g;
    auto name = e.find("name");
    if (name == e.end() || !name->is_string() || name->get<std::string>().empty()) r.fail("name", "expected a text");
    g.name = name->get<std::string>();
    g.damage = r.number(e, "damage", true);
    g.fireRate = r.number(e, "fireRate", false);
    g.range = r.number(e, "range", false);
    g.magazine = r.whole(e, "magazine");
    auto mode = e.find("fireMode");
    if (mode == e.end()) r.fail("fireMode", "missing; expected \"semi\", \"auto\" or \"burst\"");
    if (!mode->is_string() || !fireModeFromName(mode->get<std::string>(), g.fireMode))
      r.fail("fireMode", "unknown fire mode " + mode->dump() + "; expected \"semi\", \"auto\" or \"burst\"");
    if (auto scoped = e.find("scoped"); scoped != e.end()) {
      if (!scoped->is_boolean()) r.fail("scoped", "expected true or false, got " + scoped->dump());
      g.scoped = scoped->get<bool>();
    }
    out.push_back(std::move(g));
  }
  return out;
}

GunCatalogue::GunCatalogue(engine::Engine& engine) {
  const std::string text = engine.service<engine::Assets>().readFile(kFile);
  engine::Json doc;
  try {
    doc = engine::Json::parse(text);
  } catch (const engine::Json::parse_error& e) {
    throw CatalogueError(std::string(kFile) + ": not valid JSON: " + e.what());
  }
  guns_ = parse(doc, kFile);
}

const GunStats* GunCatalogue::gun(int index) const {
  if (index < 0 || index >= static_cast<int>(guns_.size())) return nullptr;
  return &guns_[static_cast<size_t>(index)];
}

}  // namespace kit
