// The flow components' per-frame work allocates nothing once a level runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/game/flow/FlowFixture.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void* volatile gSink = nullptr;
}  // namespace

// Every plain form is replaced, so that each allocation meets its own release (sanitizer
// builds check the pairing). Out of line, so the compiler cannot pair malloc and free with
// new and delete itself.
[[gnu::noinline]] static void* countedAlloc(std::size_t n) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (void* p = countedAlloc(n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) {
  if (void* p = countedAlloc(n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class SteadyFrame : public krv::test::FlowFixture {};

TEST_F(SteadyFrame, ARunningLevelAllocatesNothingPerFrame) {
  choose(2, 9);
  engine::GameObject* root = make("Scene");
  LevelObjects lo = levelScene(root);
  OutcomeObjects oo = outcomeScene(root);
  HudObjects ho = hudScene(root, {10, 10, 10, 10, 10, 10, 10, 10, 10, 300});
  live(root);
  frames(5);
  game::levelmanager::shared().Enemykill = 8;  // a wide kill text, then the same every frame
  frames(5);
  gCounting = true;
  int* probe = new int[16];  // the counter must see an allocation made here
  gSink = probe;
  delete[] probe;
  ASSERT_GT(gAllocations.load(), 0);
  gAllocations = 0;
  frames(180);  // three seconds: the countdown ticks and the texts change
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(ho.clock->text, "4:57");
  EXPECT_EQ(lo.killText->text, "KILL ENEMY 9/8");
  EXPECT_GT(oo.gm->totaltime, 3.f);
}

}  // namespace
