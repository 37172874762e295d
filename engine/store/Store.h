#pragma once
// The saved progress store: 32-bit integers and texts under case-sensitive keys.
// A missing integer reads 0 (or the caller's default); a write is durable when
// the call returns. Keys never leave the store except through reads.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// A store that cannot be opened or written: the message names the file and the reason.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  using Value = std::variant<int32_t, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };

  virtual ~Store() = default;
  virtual int32_t getInt(std::string_view key, int32_t defaultValue = 0) = 0;
  virtual void setInt(std::string_view key, int32_t value) = 0;
  /// Several integers saved as one write: after a crash either all of them are there or none
  /// (a purchase's charge and grant, a level's unlock). Later pairs win over earlier ones.
  virtual void setInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) = 0;
  virtual std::string getText(std::string_view key, std::string_view defaultValue = {}) = 0;
  virtual void setText(std::string_view key, std::string_view value) = 0;
  virtual bool hasKey(std::string_view key) = 0;
  /// Every key with its value, sorted by key (the simulation's dumps read the whole store).
  virtual std::vector<Entry> entries() = 0;
};

/// In-memory store for tests and fresh simulations.
std::unique_ptr<Store> makeMemoryStore();

/// Who else may use a store file while it is open.
enum class StoreSharing {
  Shared,   ///< any number of processes (each write is still safe; read-modify-write is not)
  OneGame,  ///< refused while another process holds the same folder this way: one game per data folder
};

/// Opens (creating if missing) the SQLite store at `path`. Throws StoreError naming
/// the file when it is unreadable, locked, held by another game (OneGame), or not a
/// store of ours; such a file is never overwritten or replaced.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& path,
                                       StoreSharing sharing = StoreSharing::Shared);

/// `$XDG_DATA_HOME/krv/progress.db`, else `~/.local/share/krv/progress.db`.
std::filesystem::path defaultStorePath();

}  // namespace engine
