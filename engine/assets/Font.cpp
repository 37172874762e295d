#include "engine/assets/Font.h"

#include <filesystem>
#include <limits>
#include <stb_truetype.h>

#include "engine/assets/Assets.h"
#include "engine/assets/TrueTypeCheck.h"

namespace engine {

namespace {
bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::shared_ptr<Font> Font::load(Assets& assets, const std::string& path) {
  auto fail = [&](const std::string& why) -> AssetError { return AssetError("font " + path + ": " + why); };
  auto font = std::make_shared<Font>();
  std::string data;
  try {
    if (endsWith(path, ".json")) {
      Json j;
      try {
        j = Json::parse(assets.readFile(path));
      } catch (const Json::exception& e) {
        throw fail(std::string("not valid JSON: ") + e.what());
      }
      if (!j.is_object() || !j.contains("file") || !j["file"].is_string())
        throw fail("expected {\"file\": \"path of a .ttf\"}");
      for (auto& [k, v] : j.items())
        if (k != "file") throw fail("unknown key \"" + k + "\"");
      std::string file = j["file"].get<std::string>();
      // A system font is named by its absolute path; anything else lives under content/.
      std::filesystem::path p = !file.empty() && file.front() == '/' ? std::filesystem::path(file) : assets.fileOf(file);
      font->file = p.string();
      data = Assets::readAbsolute(p);
    } else {
      font->file = assets.fileOf(path).string();
      data = assets.readFile(path);
    }
  } catch (const AssetError& e) {
    if (std::string_view(e.what()).rfind("font ", 0) == 0) throw;
    throw fail(e.what());
  }
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw fail("file too large");
  font->bytes.assign(data.begin(), data.end());
  // Checked now so that a wrong file fails at load, not at the first text drawn. stb_truetype
  // trusts its input, so a damaged file is walked with range checks before it sees it.
  if (font->bytes.size() < 12) throw fail(font->file + " is not a TrueType font");
  if (std::string problem = trueTypeProblem(font->bytes); !problem.empty())
    throw fail(font->file + " cannot be used: " + problem);
  const auto* bytes = font->bytes.data();
  int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, bytes, offset)) throw fail(font->file + " is not a TrueType font");
  return font;
}

}  // namespace engine
