#pragma once
// The mode and level the gameplay scene plays, as read back from the saved progress store.
//
// The stored current level may hold 10 (all ten levels done, then play pressed from the gun
// screen) or any odd value; the scene then plays the nearest valid level and writes nothing
// for it. Likewise a stored mode outside 1..4 (a first run that reaches the gameplay scene
// without choosing a mode, or an odd value) plays mode 1 and writes no "mode". Every gameplay
// component reads the choice through here, so all of them (dressing, level objects, start
// points, kill target, time limit, star key, next level) agree on it.
#include "engine/store/Store.h"

namespace game {

struct LevelChoice {
  int storedMode = 0;  ///< "mode" as stored
  int mode = 1;        ///< the mode played: `storedMode` when it is 1..4, else 1
  int stored = 0;      ///< the played mode's current level key as stored
  int level = 0;       ///< the level played: `stored` clamped to 0..9

  /// The stored mode was outside 1..4 and mode 1 is played instead.
  bool modeDefaulted() const { return storedMode != mode; }
  /// The stored level was outside 0..9 and `level` is the nearest valid one.
  bool clamped() const { return stored != level; }

  static LevelChoice read(engine::Store& store);
};

}  // namespace game
