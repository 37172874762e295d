#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

using engine::Log;

namespace {

std::string line(size_t i) { return "line " + std::to_string(i); }

TEST(LogTest, KeepsTheNewestLinesWithinItsBoundAndCountsEveryLine) {
  Log log;
  log.setEcho(false);
  size_t most = 0;
  const size_t total = 3 * Log::kMaxLines + 17;
  for (size_t i = 0; i < total; ++i) {
    log.write(line(i));
    most = std::max(most, log.lines().size());
  }
  EXPECT_EQ(most, Log::kMaxLines);
  EXPECT_EQ(log.count(), total);
  ASSERT_GE(log.lines().size(), Log::kMaxLines * 3 / 4);
  EXPECT_EQ(log.lines().back(), line(total - 1));
  // The kept lines are the newest ones, in order, with none missing.
  const size_t first = total - log.lines().size();
  for (size_t k = 0; k < log.lines().size(); ++k) ASSERT_EQ(log.lines()[k], line(first + k)) << k;
}

TEST(LogTest, SinceAMarkGivesTheLinesWrittenAfterItThatAreStillKept) {
  Log log;
  log.setEcho(false);
  log.write("before");
  const size_t mark = log.count();
  log.write("a");
  log.write("b");
  auto fresh = log.since(mark);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0], "a");
  EXPECT_TRUE(log.since(log.count()).empty());

  // A mark from before the oldest kept line gives everything kept; one past the end gives nothing.
  for (size_t i = 0; i < Log::kMaxLines; ++i) log.write(line(i));
  EXPECT_EQ(log.since(mark).size(), log.lines().size());
  EXPECT_EQ(log.since(mark).front(), log.lines().front());
  EXPECT_TRUE(log.since(log.count() + 5).empty());
  const size_t recent = log.count() - 3;
  ASSERT_EQ(log.since(recent).size(), 3u);
  EXPECT_EQ(log.since(recent).back(), line(Log::kMaxLines - 1));
}

}  // namespace
