#pragma once
// The continue-watching rule taken one item at a time. Any thread.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/library/content_progress.hpp"

namespace narvo::library {

// filterContinueWatching's rule taken one item at a time, for a caller that can stop making items once full.
class ContinueWatchingSelection {
 public:
  // Offers the next item in display order; true when the rule keeps it.
  bool offer(const ContinueWatchingItem& item);
  bool full() const { return kept_.size() >= kContinueWatchingLimit; }
  std::vector<ContinueWatchingItem> take() { return std::move(kept_); }

 private:
  std::vector<ContinueWatchingItem> kept_;
  std::unordered_set<std::string> taken_;
};

}  // namespace narvo::library
