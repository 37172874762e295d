#include "game/flow/LevelChoice.h"

#include <algorithm>

#include "game/flow/ProgressKeys.h"

namespace game {

bool LevelChoice::validMode() const { return krv::flow::modeKeys(mode) != nullptr; }

LevelChoice LevelChoice::read(engine::Store& store) {
  LevelChoice c;
  c.mode = store.getInt(krv::flow::kMode);
  if (const krv::flow::ModeKeys* keys = krv::flow::modeKeys(c.mode)) c.stored = store.getInt(keys->currentLevel);
  c.level = std::clamp(c.stored, 0, krv::flow::kLevelsPerMode - 1);
  return c;
}

}  // namespace game
