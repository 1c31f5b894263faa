#pragma once
// Watch progress's account and caches as the tests read them: test support, outside the product
// class.
#include <cstddef>
#include <string>

#include "app/library/content_progress_provider.hpp"

namespace narvo::library::test {

struct ContentProgressProviderTestAccess {
  static const std::string& userId(const ContentProgressProvider& p) { return p.userId_; }
  static const std::string& requestedUserId(const ContentProgressProvider& p) { return p.requestedUserId_; }
  static std::size_t recordsInMemory(const ContentProgressProvider& p) { return p.progressById_.size(); }
  static std::size_t pendingWrites(const ContentProgressProvider& p) { return p.pendingUpdates_.size(); }
};

}  // namespace narvo::library::test
