/*
 * Turns the gun catalogue's JSON into a list of GunStats and hands entries out by index. The
 * constructor reads the file and passes it to parse(), which checks each entry and throws at the
 * first bad one, so a partly read catalogue never exists. Weapon::awake copies its figures from
 * here.
 */
#include "kit/weapons/GunCatalogue.h"

namespace kit {

bool fireModeFromName(std::string_view name, FireMode& out) {
  // For an unknown name `out` is left untouched.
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
  // A value outside the enum also ends up here and reads as "semi".
  return "semi";
}

std::vector<GunStats> GunCatalogue::parse(const engine::Json& document, const std::string& file) {
  auto guns = document.is_object() ? document.find("guns") : document.end();
  // The object test comes first, so the "guns" lookup is only trusted on a real object.
  if (!document.is_object() || guns == document.end() || !guns->is_array())
    throw CatalogueError(file + ": expected {\"guns\": [...]}");
  std::vector<GunStats> out;
  for (size_t i = 0; i < guns->size(); ++i) {
    const engine::Json& e = (*guns)[i];
    CatalogueEntry r{e, file, "/guns/" + std::to_string(i)};
    if (!e.is_object()) throw CatalogueError(file + ": " + r.where + ": expected an object");
    GunStats g;
    g.name = r.text("name");
    g.damage = r.number("damage", true);
    g.fireRate = r.number("fireRate", false);
    g.range = r.number("range", false);
    g.magazine = r.whole("magazine");
    auto mode = e.find("fireMode");
    // The next check dereferences `mode`, so this relies on fail() not returning.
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

GunCatalogue::GunCatalogue(engine::Engine& engine) : guns_(parse(readCatalogue(engine, kFile), kFile)) {}

const GunStats* GunCatalogue::gun(int index) const {
  // The returned pointer points into guns_, so it is good only as long as the catalogue lives.
  if (index < 0 || index >= static_cast<int>(guns_.size())) return nullptr;
  return &guns_[static_cast<size_t>(index)];
}

}  // namespace kit
