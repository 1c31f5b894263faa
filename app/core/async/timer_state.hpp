#pragma once
// One scheduled callback of a Clock. Main thread only.
#include <functional>
#include <utility>

namespace narvo::core::detail {

// One scheduled callback, shared by the clock that fires it and the handles that may cancel it.
class TimerState {
 public:
  explicit TimerState(std::function<void()> fn) : fn_(std::move(fn)) {}
  virtual ~TimerState() = default;
  bool isPending() const { return pending_; }
  // Runs the callback once (a throw is reported as "timer callback"); then it is destroyed.
  void fire();
  // Drops the callback without running it.
  void cancel();

 protected:
  virtual void onCancel() {}

 private:
  bool pending_ = true;
  std::function<void()> fn_;
};

}  // namespace narvo::core::detail
