/*
 * Keeps the build-time package values in one static object and turns its build-number text into an
 * integer. Unusable text gives 0, which callers cannot tell from a real "0".
 */
#include "app/core/version/application_info.hpp"

#include <charconv>

#include "app/core/platform/standard_folders.hpp"

namespace narvo::core {

const ApplicationInfo& applicationInfo() {
  static const ApplicationInfo info{kApplicationFolderName, NARVO_VERSION, NARVO_BUILD_NUMBER};
  return info;
}

std::int64_t buildNumberFromText(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading '-' but no '+', so one plus is removed here: " +7 " gives 7,
  // "++7" gives 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return 0;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // "12a" stops before the end and an oversized number sets error.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

std::int64_t lerBuildAtual() { return buildNumberFromText(applicationInfo().buildNumber); }

}  // namespace narvo::core
