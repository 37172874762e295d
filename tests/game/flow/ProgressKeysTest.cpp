/*
 * Pins the store keys of modes 1 to 4 and the texts built from a prefix and a number, since a
 * changed name would no longer find saved progress.
 */
#include <gtest/gtest.h>

#include "game/flow/ProgressKeys.h"

using namespace krv::flow;

// Levels run from 0 to 9: a tenth in mode 1 would give "star10", which is mode 2's level 0.
TEST(ProgressKeys, ModeTableHoldsTheStoredNames) {
  struct Case {
    int mode;
    const char *current, *unlocked, *star0, *star9, *name;
  } cases[] = {
      {1, "currentlevel", "CLevel", "star0", "star9", "Squad"},
      {2, "currentlevel1", "CLevel2", "star10", "star19", "Robbery"},
      {3, "currentlevel2", "CLevel3", "star20", "star29", "Investigation"},
      {4, "currentlevel3", "CLevel4", "star30", "star39", "Mafia"},
  };
  for (auto& c : cases) {
    const ModeKeys* m = modeKeys(c.mode);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->currentLevel, c.current);
    EXPECT_STREQ(m->highestUnlocked, c.unlocked);
    EXPECT_EQ(starKey(c.mode, 0), c.star0);
    EXPECT_EQ(starKey(c.mode, 9), c.star9);
    EXPECT_STREQ(m->name, c.name);
  }
  // Outside 1 to 4 there is no fallback to mode 1; callers must handle null themselves.
  for (int bad : {0, 5, -1}) {
    EXPECT_EQ(modeKeys(bad), nullptr);
    EXPECT_EQ(starKey(bad, 3), "");
  }
}

TEST(ProgressKeys, BuiltKeysAppendPlainDecimals) {
  EXPECT_EQ(keyWithIndex("star1", 3), "star13");
  EXPECT_EQ(keyWithIndex("star", 3), "star3");
  EXPECT_EQ(gunKey(1), "Gun1");
  EXPECT_EQ(gunKey(10), "Gun10");
  EXPECT_EQ(modeButtonKey(2), "Mode2Button");
  EXPECT_EQ(coinText(1200), "$ 1200");
  EXPECT_EQ(coinText(-5), "$ -5");
}
