#pragma once
// The running watch period of a LiveWatchTracker as the tests read it: test support, outside the
// product class.
#include <optional>

#include "app/browse/live_watch_tracker.hpp"

namespace narvo::browse::test {

struct LiveWatchTrackerTestAccess {
  // A period runs: a channel and its start.
  static bool watching(const LiveWatchTracker& t) { return t.canalAssistido_.has_value() && t.inicio_.has_value(); }
  static const std::optional<catalogue::ContentItem>& watchedChannel(const LiveWatchTracker& t) { return t.canalAssistido_; }
};

}  // namespace narvo::browse::test
