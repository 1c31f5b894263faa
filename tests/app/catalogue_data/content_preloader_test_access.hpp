#pragma once
// The preloader's grouped movies, as the tests read them: test support, outside the product class.
#include <optional>

#include "app/catalogue_data/content_preloader.hpp"

namespace narvo::catalogue_data::test {

struct ContentPreloaderTestAccess {
  static const std::optional<catalogue::CategoryGroups>& groupedMovies(const ContentPreloader& p) {
    return p.groupedMovies_;
  }
};

}  // namespace narvo::catalogue_data::test
