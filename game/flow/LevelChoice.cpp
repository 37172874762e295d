/*
 * Reads the saved mode and level and narrows both to playable values, keeping the raw ones beside
 * them.
 */
#include "game/flow/LevelChoice.h"

#include <algorithm>

#include "game/flow/ProgressKeys.h"

namespace game {

LevelChoice LevelChoice::read(engine::Store& store) {
  LevelChoice c;
  c.storedMode = store.getInt(krv::flow::kMode);
  c.mode = krv::flow::modeKeys(c.storedMode) ? c.storedMode : 1;
  // c.mode is 1..4 by now, so modeKeys cannot return null.
  c.stored = store.getInt(krv::flow::modeKeys(c.mode)->currentLevel);
  c.level = std::clamp(c.stored, 0, krv::flow::kLevelsPerMode - 1);
  return c;
}

}  // namespace game
