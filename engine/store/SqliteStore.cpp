#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/store/Store.h"

namespace engine {
namespace {

// 'KRV1' in the header's application id marks a file as ours; user_version is
// the layout of krv_store, so a file from a newer game is refused, not misread.
constexpr int64_t kApplicationId = 0x4B525631;
constexpr int64_t kSchemaVersion = 1;

// Long enough to ride out another process's write even on a loaded machine (a
// write is well under a millisecond, but a starved process can hold the lock far
// longer), short enough that a file held locked is reported instead of hanging.
constexpr int kBusyTimeoutMs = 5000;

// Typing rule: a key holds either an integer (ivalue) or a text (tvalue), never
// both; reading it as the other kind yields the caller's default. The CHECK keeps
// hand edits from creating rows that are both or neither.
constexpr const char* kCreateSchema =
    "CREATE TABLE krv_store("
    " key TEXT PRIMARY KEY NOT NULL,"
    " ivalue INTEGER,"
    " tvalue TEXT,"
    " CHECK ((ivalue IS NULL) <> (tvalue IS NULL))"
    ") WITHOUT ROWID;";

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbClose>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Unbinds after every use so no statement keeps pointing at a caller's string.
struct StmtUse {
  sqlite3_stmt* stmt;
  ~StmtUse() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

int32_t clampToInt32(int64_t value) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value < lo ? lo : value > hi ? hi : value);
}

int32_t clampToInt32(double value) {
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (value <= lo) return std::numeric_limits<int32_t>::min();
  if (value >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// A game holds its data folder with this for as long as its store is open, so that a second
// game on the same progress cannot interleave its read-modify-writes (coins) with ours and
// undo them. The folder, not the file: closing any descriptor of the database file would drop
// the locks SQLite holds on it (POSIX locks belong to the process, not to a descriptor). An
// flock ends with its process, so a killed game leaves no stale lock behind.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }

  void take(const std::string& file, const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw StoreError(file + ": cannot open the folder " + name + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int why = errno;
    ::close(fd_);
    fd_ = -1;
    if (why == EWOULDBLOCK) {
      throw StoreError(file + ": in use by another running game (one game at a time per data folder); left untouched");
    }
    // A file system without locks (some network mounts): the store still works, unguarded.
  }

 private:
  int fd_ = -1;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(const std::filesystem::path& path, StoreSharing sharing) : path_(path.string()) {
    if (path_.empty()) throw StoreError("progress store: the path is empty");
    makeParentFolder(path);
    if (sharing == StoreSharing::OneGame) folderLock_.take(path_, path.parent_path());
    checkReadable();
    open();
  }

  int32_t getInt(std::string_view key, int32_t defaultValue) override {
    std::lock_guard lock(mutex_);
    std::optional<Value> value = lookup(key);
    const int32_t* number = value ? std::get_if<int32_t>(&*value) : nullptr;
    return number ? *number : defaultValue;
  }

  void setInt(std::string_view key, int32_t value) override {
    std::lock_guard lock(mutex_);
    putInt(key, value);
  }

  void setInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE: the write lock is taken up front, so another process cannot make the
    // transaction fail half-way with a busy error that no retry would mend.
    exec("BEGIN IMMEDIATE", "cannot save");
    try {
      for (const auto& [key, value] : values) putInt(key, value);
      exec("COMMIT", "cannot save");
    } catch (...) {
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::string getText(std::string_view key, std::string_view defaultValue) override {
    std::lock_guard lock(mutex_);
    std::optional<Value> value = lookup(key);
    std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? std::move(*text) : std::string(defaultValue);
  }

  void setText(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    StmtUse use{setText_.get()};
    bindText(use.stmt, 1, key);
    bindText(use.stmt, 2, value);
    finishWrite(use.stmt);
  }

  bool hasKey(std::string_view key) override {
    std::lock_guard lock(mutex_);
    return lookup(key).has_value();
  }

  std::vector<Entry> entries() override {
    std::lock_guard lock(mutex_);
    StmtUse use{all_.get()};
    std::vector<Entry> result;
    for (;;) {
      int rc = sqlite3_step(use.stmt);
      if (rc == SQLITE_DONE) return result;
      if (rc != SQLITE_ROW) fail("cannot read", rc);
      auto key = reinterpret_cast<const char*>(sqlite3_column_text(use.stmt, 0));
      std::string keyText(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(use.stmt, 0)));
      if (std::optional<Value> value = decode(use.stmt, 1)) {
        result.push_back({std::move(keyText), std::move(*value)});
      }
    }
  }

 private:
  [[noreturn]] void fail(std::string_view what, int rc) const {
    std::string detail = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
    std::string reason;
    switch (rc & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED: reason = "the file is locked by another process"; break;
      case SQLITE_NOTADB: reason = "not a SQLite database"; break;
      case SQLITE_CORRUPT: reason = "the database is corrupt"; break;
      case SQLITE_READONLY:
        // A file that may be written in a folder that may not cannot keep its journal either.
        reason = ::access(std::filesystem::path(path_).parent_path().empty()
                              ? "."
                              : std::filesystem::path(path_).parent_path().c_str(),
                          W_OK) == 0
                     ? "the file is read-only"
                     : "the data folder is read-only";
        break;
      case SQLITE_FULL: reason = "the disk is full"; break;
      case SQLITE_IOERR: {
        // SQLite says only "disk I/O error"; the system's reason (a quota, a size limit) is the useful part.
        const int system = db_ ? sqlite3_system_errno(db_.get()) : 0;
        reason = system ? std::string("input/output error: ") + std::strerror(system) : "input/output error";
        break;
      }
      case SQLITE_CANTOPEN: reason = "cannot open the file"; break;
      case SQLITE_PERM: reason = "permission denied"; break;
      case SQLITE_NOMEM: throw std::bad_alloc();
      default: break;
    }
    if (reason.empty()) throw StoreError(path_ + ": " + std::string(what) + ": " + detail);
    throw StoreError(path_ + ": " + std::string(what) + ": " + reason + " (" + detail + ")");
  }

  void check(int rc, std::string_view what) const {
    if (rc != SQLITE_OK) fail(what, rc);
  }

  void makeParentFolder(const std::filesystem::path& path) const {
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      throw StoreError(path_ + ": cannot create the folder " + parent.string() + ": " + ec.message());
    }
  }

  // SQLite reports an unreadable file only as "unable to open database file";
  // asking the system first gives the player the real reason.
  void checkReadable() const {
    // O_NONBLOCK so a FIFO at this path is reported instead of blocking the open.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return;
      throw StoreError(path_ + ": cannot read the file: " + std::strerror(errno));
    }
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) throw StoreError(path_ + ": not a regular file");
  }

  void exec(const char* sql, std::string_view what) {
    check(sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr), what);
  }

  StmtPtr prepare(const char* sql, std::string_view what) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    StmtPtr owned(stmt);
    check(rc, what);
    return owned;
  }

  enum class Kind { Fresh, Ours, Foreign, Newer, Damaged };
  struct Inspection {
    Kind kind;
    int64_t objects, applicationId, version;
  };

  // Reads without writing, so a file that turns out not to be ours is left as it was.
  Inspection inspect() {
    StmtPtr stmt = prepare(
        "SELECT (SELECT count(*) FROM sqlite_schema), a.application_id, u.user_version, p.page_size"
        " FROM pragma_application_id AS a, pragma_user_version AS u, pragma_page_size AS p",
        "cannot read the file");
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) fail("cannot read the file", rc);
    Inspection found{Kind::Foreign, sqlite3_column_int64(stmt.get(), 0),
                     sqlite3_column_int64(stmt.get(), 1), sqlite3_column_int64(stmt.get(), 2)};
    if (found.applicationId == kApplicationId) {
      found.kind = found.version == kSchemaVersion ? Kind::Ours
                   : found.version > kSchemaVersion ? Kind::Newer
                                                    : Kind::Damaged;
    } else if (found.applicationId == 0 && found.version == 0 && found.objects == 0) {
      // An empty file, or the one header page a first run killed before its schema committed
      // leaves behind. Anything else without a schema is not a store to write into: a cut or
      // garbled file reads as empty too, and adopting it would rewrite it.
      std::error_code ec;
      const uintmax_t size = std::filesystem::file_size(path_, ec);
      const auto pageSize = static_cast<uintmax_t>(sqlite3_column_int64(stmt.get(), 3));
      if (ec || size == 0 || size == pageSize) found.kind = Kind::Fresh;
    }
    return found;
  }

  void refuseUnlessOurs(const Inspection& found) const {
    switch (found.kind) {
      case Kind::Fresh:
      case Kind::Ours: return;
      case Kind::Foreign:
        throw StoreError(path_ + ": a SQLite database that is not a krv progress store (application id " +
                         std::to_string(found.applicationId) + ", " + std::to_string(found.objects) +
                         " schema objects); left untouched");
      case Kind::Newer:
        throw StoreError(path_ + ": written by a newer version of the game (store version " +
                         std::to_string(found.version) + "); left untouched");
      case Kind::Damaged:
        throw StoreError(path_ + ": a damaged krv progress store (store version " +
                         std::to_string(found.version) + "); left untouched");
    }
  }

  void useWal() {
    StmtPtr stmt = prepare("PRAGMA journal_mode=WAL", "cannot switch to WAL journal");
    // Switching needs the file to itself, and SQLite answers "busy" at once instead
    // of waiting when waiting could deadlock: two first runs racing to create the
    // file would fail here without retrying until the usual deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int rc = sqlite3_step(stmt.get());
    while ((rc & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
      sqlite3_reset(stmt.get());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      rc = sqlite3_step(stmt.get());
    }
    if (rc != SQLITE_ROW) fail("cannot switch to WAL journal", rc);
    auto mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    // A read-only file keeps its mode; its writes fail loudly on their own.
    if ((!mode || std::strcmp(mode, "wal") != 0) && !sqlite3_db_readonly(db_.get(), "main")) {
      throw StoreError(path_ + ": cannot switch to WAL journal (got " + (mode ? mode : "nothing") + ")");
    }
  }

  void createSchema() {
    exec("BEGIN IMMEDIATE", "cannot create the store");
    try {
      // Another process may have created it since the first look.
      Inspection found = inspect();
      refuseUnlessOurs(found);
      if (found.kind == Kind::Fresh) {
        exec(kCreateSchema, "cannot create the store");
        exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), "cannot create the store");
        exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), "cannot create the store");
      }
      exec("COMMIT", "cannot create the store");
    } catch (...) {
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void open() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    db_.reset(raw);
    check(rc, "cannot open");
    sqlite3_extended_result_codes(db_.get(), 1);
    // Closing must not checkpoint a WAL that belongs to someone else's database.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);

    Inspection found = inspect();
    refuseUnlessOurs(found);
    // Ours: its table is checked (the statements compile) before anything is written to it.
    if (found.kind == Kind::Ours) prepareStatements();
    useWal();
    if (found.kind == Kind::Fresh) {
      createSchema();
      prepareStatements();
    }
    // WAL + FULL: each commit is fsynced to the WAL before the call returns, so a
    // write survives the process being killed and the device losing power.
    exec("PRAGMA synchronous=FULL", "cannot set up the store");
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  void prepareStatements() {
    const char* damaged = "a damaged krv progress store";
    lookup_ = prepare("SELECT ivalue, tvalue FROM krv_store WHERE key = ?1", damaged);
    setInt_ = prepare("INSERT OR REPLACE INTO krv_store(key, ivalue, tvalue) VALUES(?1, ?2, NULL)", damaged);
    setText_ = prepare("INSERT OR REPLACE INTO krv_store(key, ivalue, tvalue) VALUES(?1, NULL, ?2)", damaged);
    all_ = prepare("SELECT key, ivalue, tvalue FROM krv_store ORDER BY key", damaged);
  }

  void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // A null pointer would bind SQL NULL, turning an empty text into a missing one.
    const char* data = text.data() ? text.data() : "";
    check(sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8), "cannot save");
  }

  void putInt(std::string_view key, int32_t value) {
    StmtUse use{setInt_.get()};
    bindText(use.stmt, 1, key);
    check(sqlite3_bind_int(use.stmt, 2, value), "cannot save");
    finishWrite(use.stmt);
  }

  void finishWrite(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) fail("cannot save", rc);
  }

  // Columns first, first + 1 hold ivalue, tvalue. Hand-edited out-of-range or
  // real numbers read clamped to 32 bits; rows that hold neither kind read as absent.
  static std::optional<Value> decode(sqlite3_stmt* stmt, int first) {
    switch (sqlite3_column_type(stmt, first)) {
      case SQLITE_INTEGER: return clampToInt32(static_cast<int64_t>(sqlite3_column_int64(stmt, first)));
      case SQLITE_FLOAT: {
        double number = sqlite3_column_double(stmt, first);
        if (!std::isnan(number)) return clampToInt32(number);
        break;
      }
      default: break;
    }
    if (sqlite3_column_type(stmt, first + 1) == SQLITE_NULL) return std::nullopt;
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, first + 1));
    if (!text) {
      if (sqlite3_errcode(sqlite3_db_handle(stmt)) == SQLITE_NOMEM) throw std::bad_alloc();
      return std::string();
    }
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, first + 1)));
  }

  std::optional<Value> lookup(std::string_view key) {
    StmtUse use{lookup_.get()};
    const char* data = key.data() ? key.data() : "";
    check(sqlite3_bind_text64(use.stmt, 1, data, key.size(), SQLITE_STATIC, SQLITE_UTF8), "cannot read");
    int rc = sqlite3_step(use.stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) fail("cannot read", rc);
    return decode(use.stmt, 0);
  }

  std::string path_;
  std::mutex mutex_;
  FolderLock folderLock_;  // released after the database is closed
  DbPtr db_;  // declared before the statements: they are finalised first
  StmtPtr lookup_, setInt_, setText_, all_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& path, StoreSharing sharing) {
  return std::make_unique<SqliteStore>(path, sharing);
}

std::filesystem::path defaultStorePath() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "krv" / "progress.db";
  }
  std::filesystem::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) throw StoreError("progress store: no data folder (neither XDG_DATA_HOME nor HOME is set)");
  return home / ".local" / "share" / "krv" / "progress.db";
}

}  // namespace engine
