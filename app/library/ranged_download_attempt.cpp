/*
 * Does the blocking file work before and after a transfer and turns failures into the codes a job
 * reports. preparePartial yields the offset to resume from, and finishFile checks the received
 * length before the partial file takes the target's name. Both throw DownloadError, whose
 * retryable flag decides whether runWithRetries tries again. mapTransportError hands its result
 * back as an exception_ptr instead of throwing, so a coroutine can inspect it before it rethrows.
 */
#include "app/library/ranged_download_attempt.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/core/errors/http_error.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/library/attempt.hpp"
#include "app/library/download_cancelled.hpp"
#include "app/library/download_error.hpp"
#include "app/library/ranged_downloader.hpp"

namespace narvo::library {

namespace fs = std::filesystem;
using core::HttpErrorKind;

namespace detail {
namespace {

// Smaller complete files are a panel's error page, not a video.
constexpr std::int64_t kMinimumMediaBytes = 512;

bool retryableStatus(int status) { return status == 429 || status == 502 || status == 503 || status == 504; }

}  // namespace

DownloadError statusFailure(int status) { return DownloadError("http:" + std::to_string(status), retryableStatus(status)); }

// from_chars accepts neither leading blanks nor a plus sign, so blanks are trimmed first, and the
// end check refuses trailing text: " 500 " gives 500, "12x" gives none. Empty text, a number too
// large for 64 bits and "*" give none as well.
std::optional<std::int64_t> parseCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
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
    // A partial file that is already gone is the state wanted, so ENOENT is no failure.
    if (::unlink(partial.c_str()) != 0 && errno != ENOENT) throw fileSystemFailure(errno);
    return 0;
  }
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link at this path, like a folder or a missing
  // file, gives offset 0 and not the length of what it points to.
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
  // A missing partial file leaves size 0 and so ends as an empty file.
  if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<std::int64_t>(st.st_size);
  if (size < 1) throw DownloadError(download_codes::kEmptyFile, false);
  if (size < kMinimumMediaBytes) throw DownloadError("http:" + std::to_string(status), false);
  // A total of 0 or less leaves nothing to compare with. With total 1000 and 800 bytes on disk
  // this throws a retryable error, and the next attempt resumes at 800.
  if (total > 0 && total > size) throw DownloadError(download_codes::kInterrupted, true);
  // rename replaces a file (or a symbolic link itself) at the target in one step.
  if (::rename(partial.c_str(), target.c_str()) != 0) throw fileSystemFailure(errno);
  return size;
}

}  // namespace detail

std::optional<std::string> freeSpaceShortage(std::optional<std::int64_t> freeBytes, std::int64_t neededBytes,
                                             std::int64_t reserveBytes) {
  if (!freeBytes) return std::nullopt;
  // With 60 MiB free, 20 MiB needed and a reserve of 50 MiB, 60 is below 70 and the result is
  // "sem_espaco:60". The figure is in whole MiB, rounded down.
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
    // Passed on as it is, so its code and retryable flag survive.
    return std::current_exception();
  } catch (const core::HttpError& e) {
    // A status outranks the kind: a 503 becomes "http:503" and is retryable, a 404 becomes
    // "http:404" and is not.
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
