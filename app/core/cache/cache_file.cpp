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
  std::string_view text(head, got);
  // The full decode takes the last top-level "timestamp" and only an integer: the head answers
  // the same, or none when its window cannot tell (a number cut by the window's end).
  const bool cutShort = got == sizeof head;
  constexpr std::string_view kKey = "\"timestamp\"";
  std::optional<std::int64_t> found;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c != '"') continue;
    const bool key = depth == 1 && text.substr(i).starts_with(kKey);
    if (key) {
      found.reset();  // until a readable integer follows
      std::size_t begin = i + kKey.size() + 1;
      if (i + kKey.size() < text.size() && text[i + kKey.size()] == ':') {
        std::size_t end = begin < text.size() && text[begin] == '-' ? begin + 1 : begin;
        const std::size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == text.size() && cutShort) return std::nullopt;
        std::int64_t value = 0;
        const bool integer = end > digits && (end == text.size() || (text[end] != '.' && text[end] != 'e' && text[end] != 'E'));
        if (integer && std::from_chars(text.data() + begin, text.data() + end, value).ec == std::errc()) found = value;
      }
    }
    // Past the text that opens here.
    for (++i; i < text.size() && text[i] != '"'; ++i)
      if (text[i] == '\\') ++i;
  }
  return found;
}

bool cacheAgeExceeds(std::int64_t nowMs, std::int64_t timestampMs, std::int64_t maxAgeMs) noexcept {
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
