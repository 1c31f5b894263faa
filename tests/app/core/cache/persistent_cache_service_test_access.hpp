#pragma once
// The cache's writes not yet on disk, as the tests and the provider benchmark see them: test
// support, outside the product class.
#include <string>

#include "app/core/cache/persistent_cache_service.hpp"

namespace narvo::core::test {

struct PersistentCacheServiceTestAccess {
  static bool hasPendingWrite(const PersistentCacheService& c, const std::string& key) {
    return c.pending_.count(key) != 0;
  }
  static bool hasPendingWrites(const PersistentCacheService& c) { return !c.pending_.empty(); }
};

}  // namespace narvo::core::test
