#pragma once
// The download engine's running transfers as the tests count them: test support, outside the
// product class.
#include <cstddef>

#include "app/library/ranged_downloader.hpp"

namespace narvo::library::test {

struct RangedDownloaderTestAccess {
  // Transfers in progress.
  static std::size_t runningCount(const RangedDownloader& d) { return d.runningCount(); }
};

}  // namespace narvo::library::test
