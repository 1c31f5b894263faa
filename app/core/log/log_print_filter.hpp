#pragma once
// The console print filter: in front of debugPrint, it lets through only error-like lines
// (a fixed list of words such as "erro", "falha", "exception", "timeout", "ssl", in any case,
// anywhere in the line), and those only after sanitizeForLog.
#include <optional>
#include <string_view>

namespace narvo::core {

// Once per process: keeps the current debugPrint target and puts the filter in its place.
// Later calls do nothing. Any thread.
void installLogPrintFilter();

// The filter itself (a DebugPrintFunction): drops a missing message, one that is empty after
// trimming and one without any of the words; otherwise masks the whole, untrimmed message and
// hands it with the wrap width to the kept target (nothing is printed before installation).
void logPrintFilter(std::optional<std::string_view> message, std::optional<int> wrapWidth) noexcept;

}  // namespace narvo::core
