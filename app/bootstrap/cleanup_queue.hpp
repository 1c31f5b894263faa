#pragma once
// The chain the local-data wipes run on.
#include <functional>

#include "app/core/async/task.hpp"

namespace narvo::bootstrap {

// Wipes run one after the other on one chain; a sign-in waits for the one running.
class CleanupQueue {
 public:
  CleanupQueue();
  core::Task<void> enfileirar(std::function<core::Task<void>()> limpeza);
  // Completes once every wipe queued so far has ended.
  core::Task<void> aguardar() const { return ultima_; }

 private:
  core::Task<void> ultima_;
};

}  // namespace narvo::bootstrap
