// A progress store file opened by the game: the input is progress.db in a data folder of its
// own; the game opens it, reads every key it uses, saves a coin and a purchase, and a later
// start reads it back. A file the store refuses must be left as it was.
#include <fstream>
#include <iterator>

#include "engine/store/Store.h"
#include "game/flow/LevelChoice.h"
#include "game/flow/ProgressKeys.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readLikeTheGame(engine::Store& store) {
  using namespace krv::flow;
  game::LevelChoice::read(store);
  for (int mode = 1; mode <= kModeCount; ++mode) {
    store.getInt(modeKeys(mode)->highestUnlocked);
    for (int level = 0; level < kLevelsPerMode; ++level) store.getInt(starKey(mode, level));
  }
  for (int n = 1; n <= 10; ++n) store.getInt(gunKey(n));
  for (const char* key : {kCoins, kGun, kBike, kSelectBike, kReward, kConsentAd, kGraphics, kClevels, kLevels})
    store.getInt(key);
  store.getText(kGameId);
  store.entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path folder = fuzz::content() / "fuzz" / "data";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  const auto file = fuzz::put("fuzz/data/progress.db", data, size);
  std::unique_ptr<engine::Store> store;
  try {
    store = engine::openSqliteStore(file, engine::StoreSharing::OneGame);
  } catch (const engine::StoreError&) {
    if (bytesOf(file) != std::string(reinterpret_cast<const char*>(data), size)) std::abort();  // refused, yet changed
    return 0;
  }
  try {
    readLikeTheGame(*store);
    store->setInt(krv::flow::kCoins, store->getInt(krv::flow::kCoins) + 20);
    store->setInts({{krv::flow::kCoins, 0}, {krv::flow::gunKey(3), 1}});
    store.reset();
    auto again = engine::openSqliteStore(file, engine::StoreSharing::OneGame);
    readLikeTheGame(*again);
  } catch (const engine::StoreError&) {
    // A file that opened but turns out damaged further in: reported, as the game reports it.
  }
  return 0;
}
