#pragma once
// The chain the local-data wipes run on.
#include <functional>

#include "app/core/async/task.hpp"

namespace narvo::bootstrap {

// Wipes run one after the other on one chain; a sign-in waits for the one running.
class CleanupQueue {
 public:
  CleanupQueue();
  core::Task<void> enqueue(std::function<core::Task<void>()> wipe);
  // Completes once every wipe queued so far has ended.
  core::Task<void> drained() const { return last_; }

 private:
  core::Task<void> last_;
};

}  // namespace narvo::bootstrap
