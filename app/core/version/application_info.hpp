#pragma once
// What the running program knows about its own package, fixed when it was built (the project
// version and NARVO_BUILD_NUMBER of the CMake configuration).
#include <cstdint>
#include <string>
#include <string_view>

namespace narvo::core {

struct ApplicationInfo {
  std::string packageName;  // "com.narvo.player"
  std::string version;      // e.g. "1.0.0"
  std::string buildNumber;  // decimal text, e.g. "1"
};

// Any thread.
const ApplicationInfo& applicationInfo();

// A build-number text as a decimal integer (white space around it allowed, an optional sign);
// 0 when it is not one or does not fit.
std::int64_t buildNumberFromText(std::string_view text);
// The running build: applicationInfo().buildNumber through buildNumberFromText.
std::int64_t lerBuildAtual();

}  // namespace narvo::core
