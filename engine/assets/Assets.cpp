/*
 * Turns a content path and a C++ type into one shared asset object. The constructor registers a
 * loader per type; load() looks the type up and keeps one cache entry per pair of type and path,
 * marked as loading until its loader returns. Loaders are handed this Assets object, so one asset
 * can pull in others through the same cache. A std::exception from a loader leaves load() as an
 * AssetError.
 */
#include "engine/assets/Assets.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Model.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/core/Engine.h"

namespace engine {

Assets::Assets(Engine& engine) : engine_(engine) {
  addKind<Texture>("texture", &Texture::load);
  addKind<Sprite>("sprite", &Sprite::load);
  addKind<Material>("material", &Material::load);
  addKind<AudioClip>("sound", &AudioClip::load);
  addKind<Font>("font", &Font::load);
  addKind<Model>("model", &Model::load);
}

std::string Assets::kindName(const std::type_info& kind) const {
  auto it = kinds_.find(std::type_index(kind));
  return it == kinds_.end() ? "asset" : it->second.name;
}

void Assets::checkPath(std::string_view path) {
  auto refuse = [&](const char* why) {
    throw AssetError("bad content path \"" + std::string(path) + "\": " + why);
  };
  if (path.empty()) refuse("empty");
  if (path.find('\0') != std::string_view::npos) refuse("contains a NUL character");
  if (path.find('\\') != std::string_view::npos) refuse("use / to separate folders");
  if (path.front() == '/') refuse("must be relative to content/");
  size_t start = 0;
  // start may equal path.size(): after the slash that ends "textures/" start is 9, the last part
  // is empty and the path is refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") refuse("must not climb out of content/");
    if (part.empty() || part == ".") refuse("has an empty or '.' folder");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

std::filesystem::path Assets::fileOf(std::string_view path) const {
  // The check comes first because joining an absolute path with operator/ would drop contentDir()
  // altogether.
  checkPath(path);
  return engine_.contentDir() / std::filesystem::path(std::string(path));
}

std::string Assets::readAbsolute(const std::filesystem::path& file) {
  std::error_code ec;
  // With an error_code the test returns false instead of throwing, so a missing file, a folder or
  // a failed lookup all end in an AssetError.
  if (!std::filesystem::is_regular_file(file, ec)) throw AssetError("cannot open " + file.string() + ": no such file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError("cannot open " + file.string());
  std::ostringstream data;
  data << in.rdbuf();
  // An empty file sets failbit on data, not badbit on in, so it comes back as an empty string.
  if (in.bad()) throw AssetError("cannot read " + file.string());
  return std::move(data).str();
}

std::string Assets::readFile(std::string_view path) const { return readAbsolute(fileOf(path)); }

bool Assets::cached(std::string_view path, const std::type_info& kind) const {
  auto it = cache_.find(Key{std::type_index(kind), std::string(path)});
  // While a load is still running its entry exists with a null asset, which does not count as
  // cached.
  return it != cache_.end() && it->second.asset;
}

std::shared_ptr<Asset> Assets::load(std::string_view path, const std::type_info& kind) {
  auto k = kinds_.find(std::type_index(kind));
  if (k == kinds_.end()) throw AssetError(std::string(path) + ": this field's type is not a loadable kind of asset");
  Key key{std::type_index(kind), std::string(path)};
  // Inserted before the loader runs, so a nested request for the same key finds the entry. The key
  // is copied in and stays usable for messages after the entry is erased.
  auto [it, fresh] = cache_.try_emplace(key);
  if (!fresh) {
    if (it->second.asset) return it->second.asset;
    if (it->second.loading) throw AssetError(k->second.name + " " + key.second + " refers to itself while loading");
  }
  try {
    checkPath(path);
    it->second.loading = true;
    // The loader may load other assets; map entries stay put while it does.
    std::shared_ptr<Asset> asset = k->second.load(*this, key.second);
    if (!asset) throw AssetError(k->second.name + " " + key.second + ": loader returned nothing");
    asset->path = key.second;
    it->second.asset = asset;
    it->second.loading = false;
    return asset;
  } catch (const AssetError&) {
    cache_.erase(it);  // a failed load is not remembered: the file may be fixed and tried again
    throw;
  } catch (const std::exception& e) {
    cache_.erase(it);
    throw AssetError(k->second.name + " " + key.second + ": " + e.what());
  }
}

}  // namespace engine
