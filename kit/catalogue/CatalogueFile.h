#pragma once
// What the shops' catalogues under content/catalogue/ share: reading the file once per run and
// refusing a bad entry with the file and the JSON place, so a broken figure stops the load
// where a maintainer can find it:
//   catalogue/vehicles.json: /vehicles/2/grip: expected a number above 0, got -1
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"

namespace kit {

class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The parsed document of `file` (under content/). Throws CatalogueError when it is not JSON.
engine::Json readCatalogue(engine::Engine& engine, const char* file);

/// Reads the figures of one entry; `where` is the entry's JSON place ("/guns/3").
struct CatalogueEntry {
  const engine::Json& entry;
  const std::string& file;
  std::string where;

  [[noreturn]] void fail(const std::string& key, const std::string& why) const;
  /// A finite number from 0 (or above 0 when zero is not allowed) up to 1e6.
  float number(const char* key, bool zeroAllowed) const;
  /// A whole number from 1 to 100000.
  int whole(const char* key) const;
  /// A text that is not empty.
  std::string text(const char* key) const;
};

}  // namespace kit
