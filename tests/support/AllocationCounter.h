#pragma once
// Counts heap allocations made on this thread while a counter is alive, to pin down that a
// frame path allocates nothing in steady state. Include it in one source file per test
// executable: it replaces the global operator new.
#include <cstdlib>
#include <new>

namespace krv::test {
inline thread_local long* tAllocations = nullptr;

/// Allocations made on this thread between construction and `count()`.
class AllocationCounter {
 public:
  AllocationCounter() : previous_(tAllocations) { tAllocations = &count_; }
  ~AllocationCounter() { tAllocations = previous_; }
  long count() const { return count_; }

 private:
  long count_ = 0;
  long* previous_;
};
}  // namespace krv::test

// Every plain form is replaced, so that each allocation is paired with its own release. Out of
// line, so the compiler does not pair malloc and free with new and delete itself.
[[gnu::noinline]] inline void* krvCountedAlloc(std::size_t n) noexcept {
  if (krv::test::tAllocations) ++*krv::test::tAllocations;
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (void* p = krvCountedAlloc(n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) {
  if (void* p = krvCountedAlloc(n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return krvCountedAlloc(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return krvCountedAlloc(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
