#pragma once
#include "app/core/async/task.hpp"
#include "app/library/content_progress_provider.hpp"

namespace narvo::playback {

// Where the player saves progress: the three operations of ContentProgressProvider it uses.
class ProgressoDoPlayer {
 public:
  virtual ~ProgressoDoPlayer() = default;
  virtual core::Task<void> updateProgress(library::ProgressUpdate update) = 0;
  virtual core::Task<void> flushAllPending() = 0;
  virtual core::Task<void> refreshContinueWatching() = 0;
};

}  // namespace narvo::playback
