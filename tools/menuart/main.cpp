// krv-menuart: writes the menu scenes, their fragments and their pictures from the catalogues.
//
//   krv-menuart [--check] [CONTENT_DIR]
//
// --check writes nothing and fails when a scene file under CONTENT_DIR differs from what
// the catalogue makes (so prices and names never drift from content/catalogue/).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/menuart/MenuScenes.h"

namespace {

// One line for whatever fits in 100 columns, else one key or entry per line: a reader sees
// an object's fields together without scrolling through one number per line.
std::string oneLine(const menuart::Json& j) {
  if (j.is_object()) {
    std::string s = "{";
    for (auto it = j.begin(); it != j.end(); ++it)
      s += (s.size() > 1 ? ", " : "") + menuart::Json(it.key()).dump() + ": " + oneLine(*it);
    return s + "}";
  }
  if (j.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + oneLine(j[i]);
    return s + "]";
  }
  return j.dump();
}

void pretty(const menuart::Json& j, std::ostream& out, int indent) {
  const std::string pad(static_cast<size_t>(indent) * 2, ' ');
  const std::string padIn(static_cast<size_t>(indent + 1) * 2, ' ');
  if (std::string flat = oneLine(j); flat.size() + pad.size() <= 100 || (!j.is_object() && !j.is_array())) {
    out << flat;
    return;
  }
  if (j.is_object()) {
    if (j.empty()) {
      out << "{}";
      return;
    }
    out << "{\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
      out << padIn << menuart::Json(it.key()).dump() << ": ";
      pretty(*it, out, indent + 1);
      out << (i + 1 < j.size() ? ",\n" : "\n");
    }
    out << pad << "}";
  } else {
    out << "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
      out << padIn;
      pretty(j[i], out, indent + 1);
      out << (i + 1 < j.size() ? ",\n" : "\n");
    }
    out << pad << "]";
  }
}

std::string render(const menuart::Json& j) {
  std::ostringstream s;
  pretty(j, s, 0);
  s << '\n';
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  std::filesystem::path content = KRV_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check") check = true;
    else if (a == "--help" || a == "-h") {
      std::cout << "usage: krv-menuart [--check] [CONTENT_DIR]\n";
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "krv-menuart: unknown option " << a << '\n';
      return 2;
    } else {
      content = a;
    }
  }
  try {
    const menuart::Catalogue catalogue = menuart::Catalogue::read(content);
    const auto files = menuart::buildMenuScenes(catalogue);
    int stale = 0;
    for (const auto& [path, json] : files) {
      const std::filesystem::path file = content / path;
      const std::string text = render(json);
      if (check) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream have;
        have << in.rdbuf();
        if (!in || have.str() != text) {
          std::cerr << "krv-menuart: " << file.string() << " is not what the catalogue makes; run krv-menuart\n";
          ++stale;
        }
        continue;
      }
      std::filesystem::create_directories(file.parent_path());
      std::ofstream out(file, std::ios::binary);
      out << text;
      if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    if (check) return stale ? 1 : 0;
    menuart::writeMenuArt(catalogue, content);
    std::cout << "krv-menuart: wrote " << files.size() << " scene files and the menu pictures under " << content.string()
              << '\n';
  } catch (const std::exception& e) {
    std::cerr << "krv-menuart: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
