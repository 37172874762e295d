// krv-texgen: the gameplay scene's generated images (outfits, vehicle liveries, name signs,
// hint pictures) and the materials that use them (the sounds come from krv-soundgen).
// Deterministic: a rerun writes the same bytes, so the committed files only change when this
// program does.
//
//   krv-texgen [CONTENT_DIR]     (default: the source tree's content/)
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>


namespace fs = std::filesystem;

namespace {

using Rgb = std::array<uint8_t, 3>;

struct Image {
  int w, h;
  std::vector<uint8_t> px;  // RGBA rows from the top
  Image(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<size_t>(width * height * 4)) {
    rect(0, 0, w, h, fill);
  }
  void set(int x, int y, Rgb c, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = a;
  }
  void rect(int x0, int y0, int rw, int rh, Rgb c) {
    for (int y = y0; y < y0 + rh; ++y)
      for (int x = x0; x < x0 + rw; ++x) set(x, y, c);
  }
};

// A 3x5 block font for the few capitals and digits the signs and hints use.
const char* glyph(char ch) {
  switch (ch) {
    case 'A': return "010101111101101";
    case 'B': return "110101110101110";
    case 'C': return "011100100100011";
    case 'D': return "110101101101110";
    case 'E': return "111100110100111";
    case 'F': return "111100110100100";
    case 'G': return "011100101101011";
    case 'H': return "101101111101101";
    case 'I': return "111010010010111";
    case 'K': return "101101110101101";
    case 'L': return "100100100100111";
    case 'M': return "101111111101101";
    case 'N': return "110101101101101";
    case 'O': return "010101101101010";
    case 'P': return "110101110100100";
    case 'R': return "110101110101101";
    case 'S': return "011100010001110";
    case 'T': return "111010010010010";
    case 'U': return "101101101101111";
    case 'Y': return "101101010010010";
    case '1': return "010110010010111";
    case '2': return "110001010100111";
    case '3': return "110001010001110";
    default: return "000000000000000";
  }
}

void text(Image& img, const std::string& s, int x, int y, int scale, Rgb c) {
  for (char ch : s) {
    const char* g = glyph(ch);
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx)
        if (g[gy * 3 + gx] == '1') img.rect(x + gx * scale, y + gy * scale, scale, scale, c);
    x += 4 * scale;
  }
}
int textWidth(const std::string& s, int scale) { return static_cast<int>(s.size()) * 4 * scale - scale; }

bool writePng(const fs::path& file, const Image& img) {
  if (!stbi_write_png(file.string().c_str(), img.w, img.h, 4, img.px.data(), img.w * 4)) {
    std::cerr << "krv-texgen: cannot write " << file << '\n';
    return false;
  }
  return true;
}

bool writeJson(const fs::path& file, const nlohmann::json& j) {
  std::ofstream out(file);
  out << j.dump(2) << '\n';
  if (!out) {
    std::cerr << "krv-texgen: cannot write " << file << '\n';
    return false;
  }
  return true;
}

// Outfits: three textures per mode (shirt, trousers, cap), in the index order the level
// set-up expects: 0-2 Robbery, 3-5 Investigation, 6-8 Mafia, 9-11 Squad.
Image outfit(int index) {
  static const Rgb base[12] = {
      {40, 40, 48},  {30, 30, 36},   {200, 30, 30},   // robbery: dark jacket, trousers, red cap
      {150, 120, 80}, {90, 70, 50},  {60, 60, 60},    // investigation: trench coat, brown, grey hat
      {20, 20, 20},  {25, 25, 25},   {230, 230, 230}, // mafia: black suit, white hat
      {30, 60, 140}, {20, 35, 80},   {20, 30, 70},    // squad: police blue
  };
  const Rgb b = base[index];
  const Rgb trim = {static_cast<uint8_t>(255 - b[0] / 2), static_cast<uint8_t>(255 - b[1] / 2),
                    static_cast<uint8_t>(255 - b[2] / 2)};
  Image img(32, 32, b);
  switch (index % 3) {
    case 0:  // shirt: buttons down the middle and a badge
      for (int y = 4; y < 32; y += 6) img.rect(15, y, 2, 2, trim);
      img.rect(22, 6, 5, 6, {220, 190, 40});
      break;
    case 1:  // trousers: side stripes
      img.rect(2, 0, 2, 32, trim);
      img.rect(28, 0, 2, 32, trim);
      break;
    default:  // cap: a band
      img.rect(0, 20, 32, 5, trim);
      break;
  }
  text(img, std::to_string(index % 10), 1, 1, 1, trim);
  return img;
}

// Vehicle liveries 0..3: police, robbery getaway, investigation, mafia.
Image livery(int index) {
  static const Rgb body[4] = {{240, 240, 245}, {180, 20, 20}, {70, 80, 90}, {15, 15, 15}};
  static const Rgb stripe[4] = {{30, 60, 160}, {250, 200, 0}, {200, 200, 200}, {160, 130, 40}};
  Image img(64, 32, body[index]);
  img.rect(0, 12, 64, 6, stripe[index]);
  if (index == 0) text(img, "POLICE", (64 - textWidth("POLICE", 1)) / 2, 23, 1, stripe[0]);
  return img;
}

const char* const kSigns[] = {"CITY BANK", "BANK", "GOLD BANK"};

Image sign(int index) {
  static const Rgb back[3] = {{20, 60, 120}, {120, 20, 20}, {30, 30, 30}};
  Image img(64, 16, back[index]);
  const std::string s = kSigns[index];
  text(img, s, (64 - textWidth(s, 1)) / 2, 5, 1, {240, 220, 120});
  return img;
}

// Hints: a frame with a short instruction in block letters. Drawn large, so the hint panel
// shows them crisp at phone sizes instead of magnifying a thumbnail.
const char* const kHints[] = {"AIM", "HIDE", "HEAD", "TIME"};

Image hint(int index) {
  constexpr int kW = 512, kH = 256, kBorder = 12, kScale = 24;
  Image img(kW, kH, {235, 235, 225});
  img.rect(0, 0, kW, kBorder, {40, 40, 40});
  img.rect(0, kH - kBorder, kW, kBorder, {40, 40, 40});
  img.rect(0, 0, kBorder, kH, {40, 40, 40});
  img.rect(kW - kBorder, 0, kBorder, kH, {40, 40, 40});
  const std::string s = kHints[index];
  text(img, s, (kW - textWidth(s, kScale)) / 2, (kH - 5 * kScale) / 2, kScale, {180, 30, 30});
  return img;
}

nlohmann::json material(const std::string& texture) {
  return {{"mainTexture", texture}, {"color", {1, 1, 1, 1}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::cerr << "usage: krv-texgen [CONTENT_DIR]\n";
    return 2;
  }
  const fs::path content = argc == 2 ? fs::path(argv[1]) : fs::path(KRV_CONTENT_DIR);
  const fs::path tex = content / "textures" / "gameplay";
  const fs::path mat = content / "materials" / "gameplay";
  std::error_code ec;
  fs::create_directories(tex, ec);
  fs::create_directories(mat, ec);
  if (ec) {
    std::cerr << "krv-texgen: cannot create folders under " << content << ": " << ec.message() << '\n';
    return 1;
  }
  bool ok = true;
  int files = 0;
  auto png = [&](const std::string& name, const Image& img) {
    ok = writePng(tex / name, img) && ok;
    ++files;
  };
  for (int i = 0; i < 12; ++i) png("outfit_" + std::to_string(i) + ".png", outfit(i));
  for (int i = 0; i < 4; ++i) png("livery_" + std::to_string(i) + ".png", livery(i));
  for (int i = 0; i < 3; ++i) png("sign_" + std::to_string(i) + ".png", sign(i));
  for (int i = 0; i < 4; ++i) png("hint_" + std::to_string(i) + ".png", hint(i));

  // The materials start with the textures of mode 1; the level set-up puts the mode's on them.
  auto json = [&](const std::string& name, const nlohmann::json& j) {
    ok = writeJson(mat / name, j) && ok;
    ++files;
  };
  for (int i = 0; i < 3; ++i)
    json("outfit_" + std::to_string(i) + ".json", material("textures/gameplay/outfit_" + std::to_string(9 + i) + ".png"));
  json("vehicle.json", material("textures/gameplay/livery_0.png"));
  json("sign.json", material("textures/gameplay/sign_0.png"));
  std::cout << "krv-texgen: " << files << " files under " << content.string() << (ok ? "" : " (with errors)") << '\n';
  return ok ? 0 : 1;
}
