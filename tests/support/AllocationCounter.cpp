#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace krv::test {
namespace {
thread_local long* tAllocations = nullptr;
}
long*& allocationSlot() { return tAllocations; }
}  // namespace krv::test

// Every plain form is replaced, so that each allocation is paired with its own release. Out of
// line, so the compiler does not pair malloc and free with new and delete itself.
namespace {
[[gnu::noinline]] void* countedAlloc(std::size_t n) noexcept {
  if (krv::test::tAllocations) ++*krv::test::tAllocations;
  return std::malloc(n ? n : 1);
}
}  // namespace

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
