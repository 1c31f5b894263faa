#include "app/library/attempt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>

#include "app/library/range_mismatch.hpp"
#include "app/library/range_not_satisfiable.hpp"
#include "app/library/ranged_download_attempt.hpp"
#include "app/library/ranged_downloader.hpp"

namespace narvo::library::detail {

namespace {

// The most body bytes the writer keeps before they go to the file.
constexpr std::int64_t kMostBytesHeld = 256 << 10;

// A body that says it is a page or a document rather than media.
bool documentType(std::string type) {
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type.find("html") != std::string::npos || type.find("json") != std::string::npos ||
         type.find("xml") != std::string::npos;
}

}  // namespace

Attempt::~Attempt() {
  if (fd >= 0) ::close(fd);
}

std::int64_t Attempt::acceptHeaders(int status, const core::HttpHeaders& headers) {
  this->status = status;
  if (status == 416) {
    auto range = headers.get("content-range");
    throw RangeNotSatisfiable(range ? parseRangeTotal(*range) : std::nullopt);
  }
  if (status < 200 || status >= 300) throw statusFailure(status);
  if (auto type = headers.get("content-type"); type && documentType(*type)) {
    throw DownloadError("http:" + std::to_string(status), false);
  }
  std::optional<std::int64_t> length;
  if (auto text = headers.get("content-length")) length = parseCount(*text);
  std::int64_t offsetAsked = offset.load();
  std::int64_t total = -1;
  if (status == 206) {
    std::optional<core::ContentRange> range;
    if (auto text = headers.get("content-range")) range = core::parseContentRange(*text);
    if (!range || static_cast<std::int64_t>(range->first) != offsetAsked) throw RangeMismatch();
    // No file holds 2^63 bytes or more: such a total is a bad reply, not a size to count on.
    constexpr std::uint64_t kMostBytes = std::numeric_limits<std::int64_t>::max();
    if (range->last > kMostBytes || (range->size && *range->size > kMostBytes))
      throw DownloadError("http:" + std::to_string(status), false);
    // "*": the total is the offset plus what this reply holds, unknown without a length.
    if (range->size) total = static_cast<std::int64_t>(*range->size);
    else total = length ? offsetAsked + *length : -1;
    append = true;
  } else {
    total = length ? *length : -1;
    offset = 0;
    append = false;
  }
  accepted = true;
  return total;
}

void Attempt::open() {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append.load() ? O_APPEND : O_TRUNC);
  fd = ::open(partialPath.c_str(), flags, 0644);
  if (fd < 0) throw fileSystemFailure(errno);
  opened = true;
}

void Attempt::writeAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fileSystemFailure(errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

void Attempt::flush() {
  // Taken out first: after a failed write the bytes are never written twice.
  std::string pending = std::move(buffer);
  buffer.clear();
  writeAll(pending);
  pending.clear();
  buffer.swap(pending);  // keeps the capacity
}

void Attempt::closeChecked() {
  if (!opened) open();
  flush();
  int result = ::close(fd);
  fd = -1;
  if (result != 0 && errno != EINTR) throw fileSystemFailure(errno);
}

void Attempt::closeQuietly() noexcept {
  try {
    if (opened && fd >= 0) flush();
  } catch (...) {
  }
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void Attempt::sniff(std::string_view chunk) {
  head.append(chunk.substr(0, 16 - std::min<std::size_t>(16, head.size())));
  std::string_view rest = head;
  while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r'))) rest.remove_prefix(1);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r'))) rest.remove_prefix(1);
  if (rest.empty()) {
    if (head.size() >= 16) sniffing = false;
    return;
  }
  sniffing = false;
  if (rest.front() == '<' || rest.front() == '{' || rest.front() == '[') throw DownloadError("http:" + std::to_string(status.load()), false);
}

void Attempt::take(std::string_view chunk) {
  if (jobCancelled->load()) throw DownloadCancelled();
  if (!passedGate) {
    waitForGate();
    passedGate = true;
  }
  if (sniffing && offset.load() == 0) sniff(chunk);
  if (!opened) open();
  // Pieces reach the file as they come (small ones gathered first), so a killed process
  // loses at most what waits in the transport's queue and this buffer.
  const auto threshold = static_cast<std::size_t>(std::min<std::int64_t>(flushBytes, kMostBytesHeld));
  if (buffer.empty() && chunk.size() >= threshold) {
    writeAll(chunk);
  } else {
    buffer.append(chunk);
    if (buffer.size() >= threshold) flush();
  }
  std::int64_t now = received.fetch_add(static_cast<std::int64_t>(chunk.size())) + static_cast<std::int64_t>(chunk.size());
  auto t = SteadyClock::now();
  if (t - lastPost >= postInterval || now - postedAt >= spaceCheckBytes) {
    lastPost = t;
    postedAt = now;
    post(now);
  }
}

}  // namespace narvo::library::detail
