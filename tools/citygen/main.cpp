// krv-citygen --seed N --size 300 [--colliders 2000] --out FILE.json
// krv-citygen --cities CONTENT_DIR   the four mode cities: scenes/gameplay/city_env1..4.json and
//                                    materials/city/*.json under CONTENT_DIR
// krv-citygen --missions CONTENT_DIR the forty levels in those cities: scenes/gameplay/Mode1..4.json
//                                    whole, and in place the briefings (Hud.json) and the time
//                                    limits (Flow.json); krv-npcgen then makes the enemies NPCs
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/citygen/Cities.h"
#include "tools/citygen/CityGen.h"
#include "tools/citygen/Missions.h"

namespace {

// The result is the exit code for a bad command line, so callers can write `return usage(...)`;
// files that cannot be read or written end in 1 instead.
int usage(const std::string& why) {
  std::cerr << "krv-citygen: " << why << "\n"
            << "usage: krv-citygen --seed N --size METRES [--colliders N] --out FILE.json\n"
            << "       krv-citygen --cities CONTENT_DIR\n"
            << "       krv-citygen --missions CONTENT_DIR\n";
  return 2;
}

// Makes the parent folders first, so a fresh content folder works. A file that is already there is
// replaced whole.
bool writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f << text;
  // Closing flushes the buffer, so a disk that fills up at the last moment still shows in the test
  // below.
  f.close();
  if (!f) std::cerr << "krv-citygen: cannot write " << file.string() << "\n";
  return static_cast<bool>(f);
}

// Stops at the first file that cannot be written; the cities finished before it stay on disk.
int writeCities(const std::filesystem::path& content) {
  for (int env = 1; env <= 4; ++env) {
    citygen::City city = citygen::makeCity(env);
    engine::Json scene = {{"objects", engine::Json::array({citygen::cityObject(city)})}};
    auto file = content / "scenes" / "gameplay" / ("city_env" + std::to_string(env) + ".json");
    if (!writeFile(file, citygen::compactScene(scene))) return 1;
    for (const auto& [key, colour] : city.materials)
      if (!writeFile(content / citygen::materialPath(key), citygen::materialJson(colour).dump() + "\n")) return 1;
    std::cout << "krv-citygen: " << city.style << ": " << city.colX.size() << " x " << city.rowZ.size()
              << " streets, " << city.pieces.size() << " pieces -> " << file.string() << "\n";
  }
  return 0;
}

// Throws rather than returning an empty text, so writeMissions stops before it edits or writes
// back a file it could not read. Binary mode keeps the line endings as they are.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Keeps all four modes in memory because each briefing needs the same level from two of them. The
// mode files are written along the way, so a failure at mode 3 leaves modes 1 and 2 already
// replaced.
int writeMissions(const std::filesystem::path& content) {
  const auto gameplay = content / "scenes" / "gameplay";
  try {
    std::vector<std::vector<citygen::Mission>> modes;
    for (int mode = 1; mode <= 4; ++mode) {
      modes.push_back(citygen::makeMissions(citygen::makeCity(mode), mode));
      nlohmann::ordered_json scene = {{"objects", nlohmann::ordered_json::array({citygen::modeObject(modes.back())})}};
      auto file = gameplay / ("Mode" + std::to_string(mode) + ".json");
      if (!writeFile(file, scene.dump(1) + "\n")) return 1;
      int hostiles = 0;
      for (const auto& m : modes.back()) hostiles += m.hostiles();
      std::cout << "krv-citygen: mode " << mode << ": 10 levels, " << hostiles << " enemies -> " << file.string() << "\n";
      std::cout << citygen::missionTable(modes.back());
    }
    // The briefing lists and the time limits sit among hand-made fields: only their arrays change.
    engine::Json message1 = engine::Json::array(), message2 = engine::Json::array();
    for (size_t l = 0; l < modes[0].size(); ++l) {
      // `modes` counts from 0, so indices 0 and 2 are modes 1 and 3, and indices 1 and 3 below are
      // modes 2 and 4.
      message1.push_back(citygen::briefing(modes[0][l], modes[2][l]));
      message2.push_back(citygen::briefing(modes[1][l], modes[3][l]));
    }
    std::string hud = readFile(gameplay / "Hud.json");
    // Both arrays are replaced in memory before anything is written: if either is missing, the
    // exception leaves Hud.json untouched.
    citygen::replaceArray(hud, "message1", message1);
    citygen::replaceArray(hud, "message2", message2);
    if (!writeFile(gameplay / "Hud.json", hud)) return 1;
    std::string flow = readFile(gameplay / "Flow.json");
    citygen::replaceArray(flow, "play_time", citygen::playTimes());
    if (!writeFile(gameplay / "Flow.json", flow)) return 1;
  } catch (const std::exception& e) {
    std::cerr << "krv-citygen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Accepts a text only if strtod uses all of it: "1e3" gives 1000, "12x" stops at the x and fails.
// "inf", "nan" and an overflowing "1e999" do parse, and isfinite turns them down. `out` may be
// changed even when the result is false.
bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
  citygen::CityParams params;
  uint64_t seed = 1;
  std::string out;
  // The two content modes count only as the first argument and take exactly one folder; anything
  // else is read as option and value pairs.
  if (argc >= 2 && std::string(argv[1]) == "--cities") {
    if (argc != 3) return usage("--cities takes the content folder");
    return writeCities(argv[2]);
  }
  if (argc >= 2 && std::string(argv[1]) == "--missions") {
    if (argc != 3) return usage("--missions takes the content folder");
    return writeMissions(argv[2]);
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Each option takes a value, so this check keeps `argv[++i]` from stepping past the last
    // argument.
    if (i + 1 >= argc) return usage("missing value after " + a);
    std::string v = argv[++i];
    double n = 0;
    if (a == "--out") {
      out = v;
    } else if (!parseNumber(v, n)) {
      return usage("not a number: " + a + " " + v);
    } else if (a == "--seed") {
      // The limit is 2^53, up to which a double holds each whole number exactly; above it the seed
      // used could differ from the one typed.
      if (n < 0 || n != std::floor(n) || n > 9.007199254740992e15) return usage("--seed takes a whole number >= 0");
      seed = static_cast<uint64_t>(n);
    } else if (a == "--size") {
      params.size = static_cast<float>(n);
    } else if (a == "--colliders") {
      // The upper bound also keeps the cast to int in range.
      if (n < 1 || n != std::floor(n) || n > 1e7) return usage("--colliders takes a whole number >= 1");
      params.colliderCount = static_cast<int>(n);
    } else {
      return usage("unknown option " + a);
    }
  }
  if (out.empty()) return usage("--out FILE.json is required");
  try {
    citygen::CityBlock city = citygen::generate(seed, params);
    // Opened only once generate has succeeded, so parameters it rejects do not truncate an
    // existing output file.
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    if (!f) {
      std::cerr << "krv-citygen: cannot write " << out << "\n";
      return 1;
    }
    f << citygen::toScene(city).dump(1) << "\n";
    f.close();
    if (!f) {
      std::cerr << "krv-citygen: writing " << out << " failed\n";
      return 1;
    }
    std::cout << "krv-citygen: " << city.boxes.size() << " boxes, " << params.size << " m, seed " << seed << " -> "
              << out << "\n";
  } catch (const citygen::CityError& e) {
    // Parameters the generator refuses end in 2, like a usage error.
    std::cerr << e.what() << "\n";
    return 2;
  }
  return 0;
}
