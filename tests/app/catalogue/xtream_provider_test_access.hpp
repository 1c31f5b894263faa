#pragma once
// The provider's category names, favourite channel list and switch flag as the tests read them:
// test support, outside the product class.
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/xtream_provider.hpp"

namespace narvo::catalogue::test {

struct XtreamProviderTestAccess {
  static const std::optional<std::vector<std::string>>& movieCategoryNames(const XtreamProvider& p) {
    return p.movieCategoryNames_;
  }
  static std::vector<std::string> favoriteChannelList(XtreamProvider& p) { return p.favoriteChannelList(); }
  static bool switchInProgress(const XtreamProvider& p) { return p.switchInProgress_; }
};

}  // namespace narvo::catalogue::test
