#include "app/library/ranged_download_attempt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/core/errors/http_error.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/log_sanitizer.hpp"

namespace narvo::library {

namespace fs = std::filesystem;
using core::HttpErrorKind;

namespace detail {
namespace {

// The most body bytes the writer keeps before they go to the file.
constexpr std::int64_t kMostBytesHeld = 256 << 10;

// Smaller complete files are a panel's error page, not a video.
constexpr std::int64_t kMinimumMediaBytes = 512;

bool retryableStatus(int status) { return status == 429 || status == 502 || status == 503 || status == 504; }

// A body that says it is a page or a document rather than media.
bool documentType(std::string type) {
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type.find("html") != std::string::npos || type.find("json") != std::string::npos ||
         type.find("xml") != std::string::npos;
}

}  // namespace

DownloadError statusFailure(int status) { return DownloadError("http:" + std::to_string(status), retryableStatus(status)); }

std::optional<std::int64_t> parseCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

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

// I/O pool: the target's folder, and the partial file's length as the offset.
std::int64_t preparePartial(std::string target, std::string partial, bool restart) {
  std::error_code ec;
  fs::path folder = fs::path(target).parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) throw fileSystemFailure(ec.value());
  }
  if (restart) {
    if (::unlink(partial.c_str()) != 0 && errno != ENOENT) throw fileSystemFailure(errno);
    return 0;
  }
  struct stat st {};
  if (::lstat(partial.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void removeQuietly(std::string path) { ::unlink(path.c_str()); }

void closeAttemptChecked(std::shared_ptr<Attempt> attempt) { attempt->closeChecked(); }
void closeAttemptQuietly(std::shared_ptr<Attempt> attempt) { attempt->closeQuietly(); }

// I/O pool: the partial file becomes the target, or the attempt fails.
std::int64_t finishFile(std::string partial, std::string target, std::int64_t total, int status) {
  struct stat st {};
  std::int64_t size = 0;
  if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<std::int64_t>(st.st_size);
  if (size < 1) throw DownloadError(download_codes::kEmptyFile, false);
  if (size < kMinimumMediaBytes) throw DownloadError("http:" + std::to_string(status), false);
  if (total > 0 && total > size) throw DownloadError(download_codes::kInterrupted, true);
  // rename replaces a file (or a symbolic link itself) at the target in one step.
  if (::rename(partial.c_str(), target.c_str()) != 0) throw fileSystemFailure(errno);
  return size;
}

}  // namespace detail

std::optional<std::string> freeSpaceShortage(std::optional<std::int64_t> freeBytes, std::int64_t neededBytes,
                                             std::int64_t reserveBytes) {
  if (!freeBytes) return std::nullopt;
  if (*freeBytes >= std::max<std::int64_t>(0, neededBytes) + reserveBytes) return std::nullopt;
  return std::string(download_codes::kNoSpacePrefix) + std::to_string(std::max<std::int64_t>(0, *freeBytes) / 1048576);
}

DownloadError fileSystemFailure(int errorNumber) {
  // 112 is the full-disk code of other systems.
  if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == 112) {
    return DownloadError(std::string(download_codes::kNoSpacePrefix) + "0", false);
  }
  return DownloadError(download_codes::kDisk, false);
}

std::exception_ptr mapTransportError(std::exception_ptr failure, bool jobCancelled) {
  if (jobCancelled) return std::make_exception_ptr(DownloadCancelled());
  auto error = [](const char* code, bool retryable) { return std::make_exception_ptr(DownloadError(code, retryable)); };
  try {
    std::rethrow_exception(failure);
  } catch (const core::OperationCancelled&) {
    return std::make_exception_ptr(DownloadCancelled());
  } catch (const DownloadError&) {
    return std::current_exception();
  } catch (const core::HttpError& e) {
    if (e.statusCode()) return std::make_exception_ptr(detail::statusFailure(*e.statusCode()));
    switch (e.kind()) {
      case HttpErrorKind::connectionTimeout:
      case HttpErrorKind::sendTimeout:
      case HttpErrorKind::receiveTimeout:
      case HttpErrorKind::totalTimeout:
        return error(download_codes::kTimeout, true);
      case HttpErrorKind::badCertificate:
        return error(download_codes::kCertificate, false);
      case HttpErrorKind::connectionError:
      case HttpErrorKind::protocolMismatch:
        return error(download_codes::kNoConnection, true);
      case HttpErrorKind::refused:
        return error(download_codes::kInsecureRedirect, false);
      case HttpErrorKind::cancelled:
        return std::make_exception_ptr(DownloadCancelled());
      default:
        // curl's own text may name the address with its credentials: a fixed code instead.
        return error(download_codes::kNetwork, false);
    }
  } catch (const core::SocketError&) {
    return error(download_codes::kNoConnection, true);
  } catch (const std::system_error& e) {
    return std::make_exception_ptr(fileSystemFailure(e.code().value()));
  } catch (const std::exception& e) {
    std::string text = core::sanitizeForLog(e.what());
    return std::make_exception_ptr(DownloadError(text.empty() ? download_codes::kNetwork : text, false));
  } catch (...) {
    return error(download_codes::kNetwork, false);
  }
}

std::optional<std::int64_t> parseRangeTotal(const std::string& value) {
  auto slash = value.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return detail::parseCount(std::string_view(value).substr(slash + 1));
}

}  // namespace narvo::library
