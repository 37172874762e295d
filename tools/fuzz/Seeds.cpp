// krv-fuzz-seeds CORPUS_DIR: writes the seeds the real content has no small example of:
//   navmesh/yard.bin  a baked navigation mesh of a floor with a box on it, without its checksum;
//   font/tiny.ttf     a TrueType font of a few glyphs (an outline, a composite, empty ones);
//   store/progress.db a progress store holding a player's usual keys, one of them a text;
//   model/officer.glb the police officer as krv-modelgen makes him (skeleton, outfit textures,
//                     clips) cut down to a few triangles and keys, so the fuzzer's runs are short.
// The other seeds are copies of real content. Rerun after a change of the cache format.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Model.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/store/Store.h"
#include "tools/modelgen/Characters.h"
#include "tools/modelgen/GlbWriter.h"

namespace {

namespace fs = std::filesystem;

void bakeYard(const fs::path& file) {
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  auto box = [&](const char* name, engine::Vec3 center, engine::Vec3 size) {
    engine::GameObject* go = e.createObject(name);
    go->transform().setPosition(center);
    go->addComponent<engine::BoxCollider>()->size = size;
  };
  box("Floor", {0.f, -0.5f, 0.f}, {16.f, 1.f, 16.f});
  box("Crate", {2.f, 0.75f, 1.f}, {2.f, 1.5f, 3.f});
  engine::NavSettings settings;
  settings.tileSize = 32;  // several tiles, so the seams between them are in the file
  auto& nav = e.service<engine::Navigation>();
  nav.setSettings(settings);
  engine::NavMeshCache::write(file, *engine::NavMesh::build(nav.sceneGeometry(), settings));
  // The fuzzer appends the checksum itself (tools/fuzz/navmesh.cpp): the seed goes without it.
  fs::resize_file(file, fs::file_size(file) - 8);
}

void writeStore(const fs::path& file) {
  fs::remove(file);
  auto store = engine::openSqliteStore(file);
  store->setInts({{"ConsentAd", 1}, {"mode", 2}, {"currentlevel1", 3}, {"CLevel2", 3}, {"star13", 2},
                  {"Gun1", 1}, {"Gun3", 1}, {"Mode1Button", 1}, {"Coins", 1240}});
  store->setText("GameId", "krv");
}

// The officer with every joint and material but only the first triangles of each part (their
// vertices renumbered), two clips of four channels of three keys; his textures named from fuzz/,
// where the fuzzer puts the model.
void writeOfficer(const fs::path& file) {
  const std::vector<modelgen::NamedModel> people = modelgen::characterModels();
  const auto officer = std::find_if(people.begin(), people.end(),
                                    [](const modelgen::NamedModel& m) { return m.file == "characters/police.glb"; });
  if (officer == people.end()) throw std::runtime_error("krv-modelgen makes no characters/police.glb");
  modelgen::GenModel m = officer->model;
  for (auto& mesh : m.meshes)
    for (modelgen::GenPrimitive& p : mesh) {
      std::vector<modelgen::GenVertex> kept;
      std::vector<uint32_t> indices, renumbered(p.vertices.size(), UINT32_MAX);
      for (size_t i = 0; i < std::min<size_t>(p.indices.size(), 3 * 4); ++i) {
        uint32_t& to = renumbered[p.indices[i]];
        if (to == UINT32_MAX) {
          to = static_cast<uint32_t>(kept.size());
          kept.push_back(p.vertices[p.indices[i]]);
        }
        indices.push_back(to);
      }
      p.vertices = std::move(kept);
      p.indices = std::move(indices);
    }
  for (modelgen::GenMaterial& mat : m.materials)
    if (mat.texture.rfind("../../", 0) == 0) mat.texture = mat.texture.substr(3);
  if (m.clips.size() > 2) m.clips.resize(2);
  for (modelgen::GenClip& clip : m.clips) {
    if (clip.channels.size() > 4) clip.channels.resize(4);
    for (modelgen::GenChannel& ch : clip.channels)
      if (ch.keys.size() > 3) ch.keys.resize(3);
  }
  // A seed the reader refused would only ever try the refusal: it must load as the fuzzer loads it.
  const std::vector<uint8_t> bytes = modelgen::GlbWriter::encode(m);
  engine::EngineConfig cfg;
  cfg.echoLog = false;
  engine::Engine e(std::move(cfg));
  const auto read = engine::Model::parse(e.service<engine::Assets>(), "fuzz/officer.glb",
                                         std::string(bytes.begin(), bytes.end()));
  if (read->skin.joints.empty() || read->clips.size() != m.clips.size())
    throw std::runtime_error("the cut-down officer lost his skeleton or clips");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- a TrueType font by hand: big-endian tables behind a table directory ----

class Bytes {
 public:
  void u8(int v) { data.push_back(static_cast<uint8_t>(v)); }
  void u16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(uint32_t v) {
    u16(static_cast<int>(v >> 16));
    u16(static_cast<int>(v & 0xffff));
  }
  void zeros(size_t n) { data.insert(data.end(), n, 0); }
  void pad4() {
    while (data.size() % 4) u8(0);
  }
  std::vector<uint8_t> data;
};

uint32_t checksum(const std::vector<uint8_t>& t) {
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? t[i + k] : 0);
    sum += word;
  }
  return sum;
}

std::vector<uint8_t> tinyFont() {
  // Glyphs: 0 .notdef (empty), 1 space (empty), 2 a square for 'A', 3 'B' = the square moved (composite).
  Bytes glyf;
  std::vector<int> loca = {0, 0, 0};
  glyf.u16(1);  // one contour
  glyf.u16(100), glyf.u16(0), glyf.u16(500), glyf.u16(700);  // bounds
  glyf.u16(3);                                                // last point of the contour
  glyf.u16(0);                                                // no instructions
  for (int i = 0; i < 4; ++i) glyf.u8(0x01);                  // on-curve, full-size coordinates
  for (int dx : {100, 400, 0, -400}) glyf.u16(dx & 0xffff);
  for (int dy : {0, 0, 700, 0}) glyf.u16(dy & 0xffff);
  glyf.pad4();
  loca.push_back(static_cast<int>(glyf.data.size()));
  glyf.u16(0xffff);  // composite
  glyf.u16(100), glyf.u16(0), glyf.u16(600), glyf.u16(700);
  glyf.u16(0x0003);  // arguments are words, and x/y offsets
  glyf.u16(2);       // of glyph 2
  glyf.u16(100), glyf.u16(0);
  glyf.pad4();
  loca.push_back(static_cast<int>(glyf.data.size()));
  const int glyphs = 4;

  Bytes head;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
  head.u16(0x000B), head.u16(1000);  // flags, units per em
  head.zeros(16);                    // created, modified
  head.u16(0), head.u16(0), head.u16(600), head.u16(700);
  head.u16(0), head.u16(8), head.u16(2), head.u16(0), head.u16(0);  // style, smallest size, direction, short loca, format

  Bytes hhea;
  hhea.u32(0x00010000), hhea.u16(800), hhea.u16(0x10000 - 200), hhea.u16(0);
  hhea.u16(600), hhea.u16(0), hhea.u16(0), hhea.u16(600), hhea.u16(1), hhea.u16(0), hhea.u16(0);
  hhea.zeros(8);
  hhea.u16(0), hhea.u16(glyphs);

  Bytes maxp;
  maxp.u32(0x00010000), maxp.u16(glyphs), maxp.u16(4), maxp.u16(1), maxp.u16(4), maxp.u16(1);
  maxp.u16(2), maxp.u16(0), maxp.u16(0), maxp.u16(0), maxp.u16(0), maxp.u16(0), maxp.u16(0), maxp.u16(1), maxp.u16(1);

  Bytes hmtx;
  for (int advance : {500, 250, 600, 700}) hmtx.u16(advance), hmtx.u16(100);

  Bytes locaTable;
  for (int offset : loca) locaTable.u16(offset / 2);

  // Format 4: ' ' -> 1, 'A'..'B' -> 2..3, and the closing 0xFFFF segment.
  struct Segment {
    int start, end, delta;
  };
  const std::vector<Segment> segments = {{32, 32, 1 - 32}, {65, 66, 2 - 65}, {0xFFFF, 0xFFFF, 1}};
  Bytes sub;
  const int count = static_cast<int>(segments.size());
  sub.u16(4), sub.u16(16 + 8 * count), sub.u16(0);
  sub.u16(2 * count), sub.u16(4), sub.u16(1), sub.u16(2 * count - 4);
  for (const Segment& s : segments) sub.u16(s.end);
  sub.u16(0);
  for (const Segment& s : segments) sub.u16(s.start);
  for (const Segment& s : segments) sub.u16(s.delta & 0xffff);
  for (int i = 0; i < count; ++i) sub.u16(0);
  Bytes cmap;
  cmap.u16(0), cmap.u16(1), cmap.u16(3), cmap.u16(1), cmap.u32(12);
  cmap.data.insert(cmap.data.end(), sub.data.begin(), sub.data.end());

  const std::vector<std::pair<const char*, std::vector<uint8_t>*>> tables = {
      {"cmap", &cmap.data}, {"glyf", &glyf.data}, {"head", &head.data}, {"hhea", &hhea.data},
      {"hmtx", &hmtx.data}, {"loca", &locaTable.data}, {"maxp", &maxp.data}};
  Bytes font;
  const int n = static_cast<int>(tables.size());
  font.u32(0x00010000), font.u16(n), font.u16(64), font.u16(2), font.u16(n * 16 - 64);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(n);
  for (const auto& [tag, table] : tables) {
    for (int i = 0; i < 4; ++i) font.u8(tag[i]);
    font.u32(checksum(*table)), font.u32(offset), font.u32(static_cast<uint32_t>(table->size()));
    offset += static_cast<uint32_t>((table->size() + 3) & ~size_t{3});
  }
  for (const auto& [tag, table] : tables) {
    font.data.insert(font.data.end(), table->begin(), table->end());
    font.pad4();
  }
  return font.data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: krv-fuzz-seeds CORPUS_DIR (tools/fuzz/corpus)\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  fs::create_directories(corpus / "navmesh");
  fs::create_directories(corpus / "font");
  fs::create_directories(corpus / "store");
  fs::create_directories(corpus / "model");
  try {
    writeOfficer(corpus / "model" / "officer.glb");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "krv-fuzz-seeds: model/officer.glb: %s\n", e.what());
    return 1;
  }
  writeStore(corpus / "store" / "progress.db");
  bakeYard(corpus / "navmesh" / "yard.bin");
  const std::vector<uint8_t> font = tinyFont();
  std::ofstream(corpus / "font" / "tiny.ttf", std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  std::printf("krv-fuzz-seeds: wrote navmesh/yard.bin, font/tiny.ttf, store/progress.db and model/officer.glb under %s\n",
              corpus.c_str());
  return 0;
}
