#pragma once
// Counts heap allocations made on this thread while a counter is alive, to pin down that a
// frame path allocates nothing in steady state. Any test file may include it: the global
// operator new it counts through lives in AllocationCounter.cpp, linked into every test
// executable that uses a counter.
namespace krv::test {

/// This thread's active count, or null. A function, not a variable: calling it links the
/// counting operator new into every executable that uses a counter.
long*& allocationSlot();

/// Allocations made on this thread between construction and `count()`.
class AllocationCounter {
 public:
  AllocationCounter() : previous_(allocationSlot()) { allocationSlot() = &count_; }
  ~AllocationCounter() { allocationSlot() = previous_; }
  long count() const { return count_; }

 private:
  long count_ = 0;
  long* previous_;
};

}  // namespace krv::test
