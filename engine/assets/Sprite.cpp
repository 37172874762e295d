/*
 * Makes sprites that share ownership of a texture and pick out a rectangle of it. A path is read
 * either as an image or as a JSON description, and both routes end in `of`, where the rectangle is
 * checked against the real texture size. Failures surface as AssetError.
 */
#include "engine/assets/Sprite.h"

#include "engine/assets/Assets.h"

namespace engine {

namespace {
bool endsWith(const std::string& s, std::string_view suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::of(std::shared_ptr<Texture> texture, std::optional<Rect> rect) {
  if (!texture) throw AssetError("a sprite needs a texture");
  Rect r = rect.value_or(Rect{0, 0, texture->width, texture->height});
  // Subtracting instead of adding x and width keeps huge values from overflowing int. In a 64
  // pixel wide texture, a width of 16 allows x up to 48.
  if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x > texture->width - r.width ||
      r.y > texture->height - r.height)
    throw AssetError("sprite rectangle [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
                     std::to_string(r.width) + ", " + std::to_string(r.height) + "] does not fit its " +
                     std::to_string(texture->width) + "x" + std::to_string(texture->height) + " texture");
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = r;
  return s;
}

std::shared_ptr<Sprite> Sprite::load(Assets& assets, const std::string& path) {
  if (!endsWith(path, ".json")) return of(assets.load<Texture>(path));
  auto fail = [&](const std::string& why) -> AssetError { return AssetError("sprite " + path + ": " + why); };
  Json j;
  try {
    j = Json::parse(assets.readFile(path));
  } catch (const Json::exception& e) {
    throw fail(std::string("not valid JSON: ") + e.what());
  } catch (const AssetError& e) {
    throw fail(e.what());
  }
  if (!j.is_object()) throw fail("expected an object with a \"texture\"");
  // Unknown keys are refused so that a misspelt "rect" cannot silently yield the whole texture.
  for (auto& [k, v] : j.items())
    if (k != "texture" && k != "rect") throw fail("unknown key \"" + k + "\"");
  if (!j.contains("texture") || !j["texture"].is_string()) throw fail("\"texture\" must be a path under content/");
  std::optional<Rect> rect;
  if (j.contains("rect")) {
    const Json& r = j["rect"];
    if (!r.is_array() || r.size() != 4) throw fail("\"rect\" must be [x, y, width, height] in pixels");
    int v[4];
    for (int i = 0; i < 4; ++i) {
      // The range is tested as long long, before the cast, so the narrowing to int cannot change
      // the value.
      if (!r[i].is_number_integer() || r[i].get<long long>() < 0 || r[i].get<long long>() > (1 << 24))
        throw fail("\"rect\" must be [x, y, width, height] in whole pixels");
      v[i] = static_cast<int>(r[i].get<long long>());
    }
    rect = Rect{v[0], v[1], v[2], v[3]};
  }
  // Errors from the texture and from the rectangle check are rethrown with the sprite file's path
  // in front.
  try {
    return of(assets.load<Texture>(j["texture"].get<std::string>()), rect);
  } catch (const AssetError& e) {
    throw fail(e.what());
  }
}

}  // namespace engine

namespace engine {

Json Sprite::reflectedFields() const {
  return {{"path", path},
          {"texture", texture ? Json(texture->path) : Json(nullptr)},
          {"rect", {rect.x, rect.y, rect.width, rect.height}}};
}

}  // namespace engine
