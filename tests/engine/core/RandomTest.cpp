#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/Random.h"

TEST(Random, OneSeedGivesTheSameNumbersOnEveryPlatform) {
  // Worked out apart from the engine, from the generator's definition alone (checked against
  // the standard's value for it: the 10,000th draw after the default seed is 9981545732273789042).
  engine::Random ints(99);
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(ints.range(0, 1000));
  EXPECT_EQ(got, (std::vector<int>{671, 419, 445, 550, 639}));

  engine::Random signedRange(7);
  got.clear();
  for (int i = 0; i < 6; ++i) got.push_back(signedRange.range(-5, 5));
  EXPECT_EQ(got, (std::vector<int>{0, -5, 3, 1, -4, 3}));

  engine::Random floats(99);
  for (float top24 : {7290447.f, 16460487.f, 11242379.f}) EXPECT_EQ(floats.value(), top24 / 16777216.f);
}

TEST(Random, IntegersThrowAwayTheDrawsThatWouldBiasTheRemainder) {
  // Below 2^64 mod span the remainders would come up once more often than the rest.
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  struct Case {
    uint64_t span;
    std::vector<uint64_t> draws;
    uint64_t want;
  } cases[] = {
      {10, {5, 6}, 6},                        // 2^64 mod 10 = 6: 5 is thrown away
      {3, {0, 1}, 1},                         // 2^64 mod 3 = 1
      {kHalf + 1, {kHalf - 2, kHalf - 1}, kHalf - 1},  // nearly half of all draws go
      {16, {0}, 0},                           // a power of two keeps every draw
      {1, {UINT64_MAX}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    size_t used = 0;
    const uint64_t got = engine::Random::unbiasedBelow(c.span, [&] { return c.draws.at(used++); });
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(used, c.draws.size());
  }
}

TEST(Random, RangesIncludeTheirStartAndExcludeTheirEnd) {
  engine::Random r(3);
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) seen.insert(r.range(-2, 3));
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(r.range(5, 5), 5);  // empty ranges give their start
  EXPECT_EQ(r.range(7, 3), 7);
  for (int i = 0; i < 100; ++i) {
    const int wide = r.range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
    const float v = r.value();
    EXPECT_GE(v, 0.f);
    EXPECT_LT(v, 1.f);
  }
}
