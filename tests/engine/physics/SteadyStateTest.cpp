/*
 * Replaces the global allocation operators and Bullet's allocator with malloc-based versions that
 * can count, then checks that running physics frames adds nothing to the count. One test builds a
 * ground, a row of walls, a trigger zone and a character mover, and runs the same frame lambda
 * first uncounted, then counted. The operators and the test share two thread-local variables, so
 * work on other threads is not seen. The count is never reset, so counting must stay off until the
 * warm-up is done.
 */
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <new>

#include "engine/physics/CharacterMover.h"
#include "tests/engine/physics/PhysicsFixture.h"

// Counts heap allocations, ours and Bullet's, made on this thread while `gCounting` is set.
namespace {
thread_local bool gCounting = false;
thread_local long gAllocations = 0;
void* countedBulletAlloc(size_t n) {
  if (gCounting) ++gAllocations;
  return std::malloc(n);
}
void bulletFree(void* p) { std::free(p); }
}  // namespace

// GCC cannot see that these replace the global pair consistently.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (gCounting) ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (gCounting) ++gAllocations;
  size_t al = static_cast<size_t>(a);
  // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 20 bytes
  // at alignment 16 become 35 / 16 * 16 = 32.
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using engine::Vec3;

class SteadyState : public krv::test::PhysicsFixture {};

TEST_F(SteadyState, FramesOfPhysicsMovementAndQueriesAllocateNothing) {
  btAlignedAllocSetCustom(countedBulletAlloc, bulletFree);
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  for (int i = 0; i < 20; ++i) box("Wall " + std::to_string(i), {-20.f + 2.f * i, 1, 6}, {1, 2, 0.3f});
  auto* zone = box("Zone", {0, 1, 3}, {6, 2, 1});
  zone->isTrigger = true;
  auto* mover = object("Player", {0, 0, 0})->addComponent<engine::CharacterMover>();
  mover->center = {0, 1, 0};
  std::vector<engine::RaycastHit> hits;
  // Room is reserved up front so that the test's own result lists do not grow while counting.
  hits.reserve(64);
  std::vector<engine::Collider*> found;
  found.reserve(64);
  auto frame = [&](int i) {
    world().run(eng(), engine::Phase::Physics);
    mover->move({0.05f * (i % 7 - 3), -0.1f, 0.12f});  // into the zone, then along the walls
    world().rayCast({0, 1.5f, -5}, {0, 0, 1}, 50.f);
    world().rayCastAll(hits, {0, 1.5f, -5}, {0, 0, 1}, 50.f);
    world().sphereCast({0, 1.5f, -5}, 0.3f, {0, 0, 1}, 50.f);
    world().overlapSphere(found, mover->transform().position(), 1.f);
  };
  for (int i = 0; i < 30; ++i) frame(i);  // warm-up: lists and Bullet's pools reach their size
  gCounting = true;
  for (int i = 30; i < 90; ++i) frame(i);
  // Counting stops before the expectations, since gtest may allocate while it reports.
  gCounting = false;
  // Null puts Bullet's default allocator back. It also rests on malloc and free, so blocks may
  // outlive the switch.
  btAlignedAllocSetCustom(nullptr, nullptr);
  EXPECT_EQ(gAllocations, 0);
  EXPECT_GT(mover->transform().position().z, 5.f - 0.15f - mover->radius - 0.1f);  // it did walk up to the walls
}
