// Behaviour both backends share; the SQLite runs reopen the file before reading,
// so what they check is what the file holds.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "engine/store/Store.h"
#include "StoreTestSupport.h"

namespace {

using engine::Store;
using Value = Store::Value;

// The test parameter: onDisk picks the SQLite store over the memory one and decides whether reopen
// does anything.
struct Backend {
  const char* name;
  bool onDisk;
};
// GoogleTest finds this by argument type and uses it to print the parameter by name instead of as
// raw bytes.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

// Runs every test once per backend. A test writes through `store`, calls reopen and reads through
// `store` again, so the same body serves both.
class StoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { store = open(); }

  // The SQLite path is the same on each call, so its contents carry over, while each memory store
  // is a new one.
  std::unique_ptr<Store> open() {
    return GetParam().onDisk ? engine::openSqliteStore(dir / "progress.db") : engine::makeMemoryStore();
  }
  void reopen() {
    // A memory store lives only in its object, so reopening it would lose what the test wrote.
    if (!GetParam().onDisk) return;
    // Assignment alone would run open() while the old store still had the file open.
    store.reset();
    store = open();
  }
  void write(const std::string& key, const Value& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
      store->setInt(key, *number);
    } else {
      store->setText(key, std::get<std::string>(value));
    }
  }
  std::map<std::string, Value> entriesAsMap() {
    std::map<std::string, Value> result;
    for (auto& entry : store->entries()) result.emplace(entry.key, entry.value);
    return result;
  }
  // Keeps the order that entries() gave, which entriesAsMap loses because the map sorts for
  // itself.
  std::vector<std::string> entryKeys() {
    std::vector<std::string> keys;
    for (auto& entry : store->entries()) keys.push_back(entry.key);
    return keys;
  }

  // Members are destroyed in reverse order, so the store closes its file before the folder object
  // goes.
  store_test::TempDir dir;
  std::unique_ptr<Store> store;
};

TEST_P(StoreContract, EveryValueReadsBackExactlyAndEntriesComeSortedByKey) {
  const std::vector<std::pair<std::string, Value>> values = {
      {"zeta", 0},
      {"coins", 1234},
      {"debt", -1},
      {"lowest", INT32_MIN},
      {"highest", INT32_MAX},
      {"emptyText", std::string()},
      {"greeting", std::string("Привет, 世界 🎯")},
      {"withNul", std::string("a\0b", 3)},
      {"long", std::string(100000, 'x')},
      {"level", 2},
      {"Level", 1},
      {"LEVEL", std::string("three")},
      {"ключ", 7},
      {"", std::string("the empty key")},
  };
  for (const auto& [key, value] : values) write(key, value);
  reopen();

  for (const auto& [key, value] : values) {
    SCOPED_TRACE("key '" + key + "'");
    EXPECT_TRUE(store->hasKey(key));
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
      // The default is picked to differ from the stored number, 1 for a stored 0 and 0 otherwise,
      // so a lost key cannot pass.
      EXPECT_EQ(store->getInt(key, *number == 0 ? 1 : 0), *number);
    } else {
      EXPECT_EQ(store->getText(key, "<missing>"), std::get<std::string>(value));
    }
  }
  // std::map orders the keys by unsigned bytes: the empty key first, then "LEVEL", "Level" and
  // "coins", with the Cyrillic key last.
  std::map<std::string, Value> expected(values.begin(), values.end());
  EXPECT_EQ(entriesAsMap(), expected);
  std::vector<std::string> sortedKeys;
  for (const auto& [key, value] : expected) sortedKeys.push_back(key);
  EXPECT_EQ(entryKeys(), sortedKeys);
}

TEST_P(StoreContract, MissingKeyReadsTheDefault) {
  store->setInt("present", 5);
  EXPECT_EQ(store->getInt("absent"), 0);
  EXPECT_EQ(store->getInt("absent", -7), -7);
  EXPECT_EQ(store->getText("absent"), "");
  EXPECT_EQ(store->getText("absent", "fallback"), "fallback");
  EXPECT_FALSE(store->hasKey("absent"));
  EXPECT_FALSE(store->hasKey("Present"));
}

TEST_P(StoreContract, ReadingTheOtherKindGivesTheDefault) {
  store->setText("looksNumeric", "12");
  store->setInt("number", 3);
  reopen();
  // Text is not parsed as a number: "12" read as an int gives the default of 5.
  EXPECT_EQ(store->getInt("looksNumeric", 5), 5);
  EXPECT_EQ(store->getText("number", "fallback"), "fallback");
  EXPECT_TRUE(store->hasKey("looksNumeric"));
  EXPECT_TRUE(store->hasKey("number"));
}

TEST_P(StoreContract, LastWriteDecidesValueAndKind) {
  struct Case {
    const char* name;
    std::vector<Value> writes;
  };
  const Case cases[] = {
      {"int over int", {Value(1), Value(-2)}},
      {"text over int", {Value(1), Value(std::string("x"))}},
      {"int over text", {Value(std::string("x")), Value(5)}},
      {"empty text over text", {Value(std::string("x")), Value(std::string())}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is the key, so the cases share one store without touching each other's
    // entries.
    for (const Value& value : c.writes) write(c.name, value);
    reopen();
    EXPECT_EQ(entriesAsMap().at(c.name), c.writes.back());
    if (std::holds_alternative<int32_t>(c.writes.back())) {
      EXPECT_EQ(store->getText(c.name, "fallback"), "fallback");
    } else {
      // The earlier kind must be gone: after text over int, getInt gives 42 and not the old 1.
      EXPECT_EQ(store->getInt(c.name, 42), 42);
    }
  }
  EXPECT_EQ(store->entries().size(), std::size(cases));
}

TEST_P(StoreContract, SeveralIntsAtOnceReplaceAnyKindAndTheLastPairForAKeyWins) {
  store->setText("Gun3", "odd");
  store->setInt("Coins", 900);
  // Gun3 turns from text into a number, and star13 appears twice in one call, so its later 3 must
  // win over 2.
  store->setInts({{"Coins", 100}, {"Gun3", 1}, {"star13", 2}, {"star13", 3}});
  reopen();
  EXPECT_EQ(entriesAsMap(), (std::map<std::string, Value>{{"Coins", 100}, {"Gun3", 1}, {"star13", 3}}));
}

TEST_P(StoreContract, TextFromADefaultViewIsEmptyNotMissing) {
  // std::string_view{} has a null data pointer, unlike "".
  store->setText("k", std::string_view{});
  reopen();
  // SQLite binds a null text pointer as NULL, not as empty text, so both the key and its empty
  // value are checked.
  EXPECT_TRUE(store->hasKey("k"));
  EXPECT_EQ(store->getText("k", "fallback"), "");
}

// The backend name becomes the last part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         ::testing::Values(Backend{"Memory", false}, Backend{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
