#pragma once
// The mode and level the gameplay scene plays, as read back from the saved progress store.
//
// The stored current level may hold 10 (all ten levels done, then play pressed from the gun
// screen) or any odd value; the scene then plays the nearest valid level and writes nothing
// for it. Every gameplay component reads the level through here, so all of them (level
// objects, start points, kill target, time limit, star key, next level) agree on it.
#include "engine/store/Store.h"

namespace game {

struct LevelChoice {
  int mode = 0;     ///< "mode" as stored
  int stored = 0;   ///< the mode's current level key as stored; 0 for a mode outside 1..4
  int level = 0;    ///< the level played: `stored` clamped to 0..9

  /// True for modes 1..4.
  bool validMode() const;
  /// The stored value was outside 0..9 and `level` is the nearest valid one.
  bool clamped() const { return stored != level; }

  static LevelChoice read(engine::Store& store);
};

}  // namespace game
