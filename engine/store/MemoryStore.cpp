#include <map>
#include <mutex>

#include "engine/store/Store.h"

namespace engine {
namespace {

// Same typing rule as the SQLite store: a key holds either an integer or a text,
// and reading it as the other kind yields the caller's default.
class MemoryStore final : public Store {
 public:
  int32_t getInt(std::string_view key, int32_t defaultValue) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int32_t* value = std::get_if<int32_t>(&it->second);
    return value ? *value : defaultValue;
  }

  void setInt(std::string_view key, int32_t value) override {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
  }

  void setInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) override {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) values_.insert_or_assign(std::string(key), value);
  }

  std::string getText(std::string_view key, std::string_view defaultValue) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
  }

  void setText(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
  }

  bool hasKey(std::string_view key) override {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
  }

  std::vector<Entry> entries() override {
    std::lock_guard lock(mutex_);
    std::vector<Entry> result;
    result.reserve(values_.size());
    for (const auto& [key, value] : values_) result.push_back({key, value});
    return result;
  }

 private:
  std::mutex mutex_;
  // std::less<> so lookups by string_view do not build a std::string; byte-wise
  // order matches the SQLite store's BINARY collation.
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace

std::unique_ptr<Store> makeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace engine
