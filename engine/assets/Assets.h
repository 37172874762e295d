#pragma once
// The asset cache: each file under content/ is loaded once per run and shared by
// every field that names it (so a change to a shared material is seen by all users).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "engine/assets/AssetError.h"
#include "engine/core/Reflection.h"

namespace engine {

class Engine;

class Assets {
 public:
  using Loader = std::function<std::shared_ptr<Asset>(Assets&, const std::string& path)>;

  explicit Assets(Engine& engine);
  Engine& engine() const { return engine_; }

  /// The asset of kind T at `path` (under content/), loaded on first use. Throws AssetError.
  template <class T>
  std::shared_ptr<T> load(std::string_view path) {
    return std::static_pointer_cast<T>(load(path, typeid(T)));
  }
  std::shared_ptr<Asset> load(std::string_view path, const std::type_info& kind);
  /// Already in the cache (no load is attempted).
  bool cached(std::string_view path, const std::type_info& kind) const;

  /// Makes T loadable by path; `name` is how messages call it ("texture").
  template <class T>
  void addKind(std::string name, std::shared_ptr<T> (*load)(Assets&, const std::string& path)) {
    kinds_[std::type_index(typeid(T))] = Kind{std::move(name), [load](Assets& a, const std::string& p) {
                                                return std::shared_ptr<Asset>(load(a, p));
                                              }};
  }
  /// How messages call a kind ("texture"); "asset" for one that is not loadable.
  std::string kindName(const std::type_info& kind) const;

  /// The file behind a path under content/. Refuses paths that are absolute or climb out with "..".
  std::filesystem::path fileOf(std::string_view path) const;
  /// The whole file behind a path under content/; AssetError naming the path when it cannot be read.
  std::string readFile(std::string_view path) const;
  /// Any file on disk (content or not), e.g. a system font; AssetError naming the file.
  static std::string readAbsolute(const std::filesystem::path& file);
  /// Throws AssetError unless `path` is a plain relative path that stays inside content/.
  static void checkPath(std::string_view path);

 private:
  struct Kind {
    std::string name;
    Loader load;
  };
  struct Entry {
    std::shared_ptr<Asset> asset;
    bool loading = false;  // a load of this asset asked for itself: a cycle
  };
  using Key = std::pair<std::type_index, std::string>;

  Engine& engine_;
  std::unordered_map<std::type_index, Kind> kinds_;
  std::map<Key, Entry> cache_;
};

}  // namespace engine
