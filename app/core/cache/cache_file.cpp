/*
 * Writes cache files as a head with the stamp first and then the data, and reads the stamp back
 * from a small window at the start of the file. The reader is a narrow scanner rather than a
 * decoder: it tracks nesting and quoted texts, and gives no answer when the window leaves doubt.
 * The age test takes such a stamp and decides expiry with plain arithmetic.
 */
#include "app/core/cache/cache_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/platform/safe_file.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

void appendCacheFileHead(std::string& out, std::int64_t timestampMs, std::int64_t schemaVersion,
                         const std::optional<std::string>& appBuild) {
  out += "{\"timestamp\":";
  appendJsonInt(out, timestampMs);
  out += ",\"schemaVersion\":";
  appendJsonInt(out, schemaVersion);
  if (appBuild) {
    out += ",\"appBuild\":";
    appendJsonString(out, *appBuild);
  }
  out += ",\"data\":";
}

std::optional<std::int64_t> readCacheTimestamp(const fs::path& file) noexcept {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char head[kCacheHeadBytes];
  std::size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A full window is taken as cut, even for a file of exactly 64 bytes; that matters only when
  // digits run up to its end.
  return cacheTimestampOfHead(std::string_view(head, got), got == sizeof head);
}

std::optional<std::int64_t> cacheTimestampOfHead(std::string_view text, bool cutShort) noexcept {
  // The full decode reads the first top-level "timestamp", and only an integer. Whatever comes
  // later cannot change that, so a window that holds that member whole can answer for the file.
  // Anything the window cannot tell (a cut, an escaped key) answers none.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (--depth <= 0) return std::nullopt;  // the top-level value ended without one
    }
    if (c != '"') continue;
    const std::size_t open = i;
    bool escaped = false;
    // Steps over the byte after a backslash, so an escaped quote does not end the text.
    for (++i; i < text.size() && text[i] != '"'; ++i)
      if (text[i] == '\\') {
        escaped = true;
        ++i;
      }
    if (i >= text.size()) return std::nullopt;  // a text cut by the window
    // Only keys of the outermost value count; a "timestamp" nested deeper belongs to something
    // else.
    if (depth != 1) continue;
    std::size_t next = i + 1;
    while (next < text.size() && blank(text[next])) ++next;
    if (next >= text.size()) return std::nullopt;
    if (text[next] != ':') continue;  // a value, not a key
    if (escaped) return std::nullopt;  // an escape could spell "timestamp"
    if (text.substr(open + 1, i - open - 1) != "timestamp") continue;
    std::size_t begin = next + 1;
    while (begin < text.size() && blank(text[begin])) ++begin;
    std::size_t end = begin < text.size() && text[begin] == '-' ? begin + 1 : begin;
    const std::size_t digits = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // More digits may follow the window: a stamp of 1700000000000 cut after 17000 would otherwise
    // be read as 17000.
    if (end == text.size() && cutShort) return std::nullopt;
    if (end == digits || (end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E')))
      return std::nullopt;
    std::int64_t value = 0;
    if (std::from_chars(text.data() + begin, text.data() + end, value).ec != std::errc()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

bool cacheAgeExceeds(std::int64_t nowMs, std::int64_t timestampMs, std::int64_t maxAgeMs) noexcept {
  // With both values at or above 0 the subtraction cannot overflow. A stamp ahead of the clock
  // gives a negative age: now 1000 and stamp 5000 give -4000, which is not over a limit of 0 or
  // more.
  if (timestampMs < 0 || nowMs < 0) return true;
  return nowMs - timestampMs > maxAgeMs;
}

void writeMapCacheFile(const MapCacheFileRequest& request) {
  std::string text;
  appendCacheFileHead(text, request.timestampMs, request.schemaVersion, request.appBuild);
  appendJsonValue(text, engine::EncodableValue(request.data));
  text += '}';
  replaceFileSafely(request.path, text, kCacheFileMode);
}

}  // namespace narvo::core
