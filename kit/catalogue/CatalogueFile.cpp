/*
 * Reads a catalogue's JSON and hands out its figures one at a time, each checked before it is
 * converted. Every refusal by an entry goes through fail, which throws a CatalogueError.
 */
#include "kit/catalogue/CatalogueFile.h"

#include <cmath>

#include "engine/assets/Assets.h"

namespace kit {

// Only a parse error is turned into a CatalogueError; anything readFile throws passes through
// unchanged.
engine::Json readCatalogue(engine::Engine& engine, const char* file) {
  const std::string text = engine.service<engine::Assets>().readFile(file);
  try {
    return engine::Json::parse(text);
  } catch (const engine::Json::parse_error& e) {
    throw CatalogueError(std::string(file) + ": not valid JSON: " + e.what());
  }
}

// Never returns, which is why the readers below can use their iterator right after the checks.
void CatalogueEntry::fail(const std::string& key, const std::string& why) const {
  throw CatalogueError(file + ": " + where + "/" + key + ": " + why);
}

float CatalogueEntry::number(const char* key, bool zeroAllowed) const {
  auto it = entry.find(key);
  const char* expected = zeroAllowed ? "a number 0 or more" : "a number above 0";
  if (it == entry.end()) fail(key, std::string("missing; expected ") + expected);
  // The type is tested first because reading a number out of another kind of value throws the
  // library's own error, without the file and place.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
      (!zeroAllowed && it->get<double>() == 0) || it->get<double>() > 1e6)
    fail(key, std::string("expected ") + expected + ", got " + it->dump());
  return it->get<float>();
}

int CatalogueEntry::whole(const char* key) const {
  auto it = entry.find(key);
  if (it == entry.end()) fail(key, "missing; expected a whole number above 0");
  // The range is checked on 64 bits before narrowing, so 5000000000 is refused rather than cut
  // down to some other int. A value written 3.0 is refused too.
  if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100000)
    fail(key, "expected a whole number above 0, got " + it->dump());
  return static_cast<int>(it->get<int64_t>());
}

std::string CatalogueEntry::text(const char* key) const {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string() || it->get<std::string>().empty()) fail(key, "expected a text");
  return it->get<std::string>();
}

}  // namespace kit
