#pragma once
// What the tests read of DownloadsSection: test support, outside the product class.
#include "app/settings/ui/downloads_section.hpp"

namespace narvo::settings::test {

struct DownloadsSectionTestAccess {
  static const std::optional<std::string>& folderPath(const DownloadsSection& t) { return t.folderPath_; }
};

}  // namespace narvo::settings::test
