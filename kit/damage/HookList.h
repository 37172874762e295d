#pragma once
// Class-wide hooks of the damage components: registered once per run, run on every hit.
#include <cstddef>
#include <deque>
#include <utility>

namespace kit {

template <class Hook>
class HookList {
 public:
  void push_back(Hook hook) { hooks_.push_back(std::move(hook)); }
  size_t size() const { return hooks_.size(); }

  /// Runs the hooks registered so far, in registration order, without copying them. One
  /// registered while they run waits for the next run; growing a deque leaves the running
  /// hook where it is.
  template <class... Args>
  void run(Args&... args) const {
    for (size_t i = 0, n = hooks_.size(); i < n; ++i) hooks_[i](args...);
  }

 private:
  std::deque<Hook> hooks_;
};

}  // namespace kit
