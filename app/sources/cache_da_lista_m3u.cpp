/*
 * Stores playlist bodies on disk and hands them back while they are fresh and whole. The
 * operations that touch files first await directory(), which makes or rechecks the folder, and
 * then pass one of the free functions below to a worker. Those functions get values and use no
 * member of the class, so the members need no lock. Where a coroutine uses members after a wait, a
 * lifetime token taken before the wait tells whether they still exist.
 */
#include "app/sources/cache_da_lista_m3u.hpp"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

#include "app/core/platform/replacement_file.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/sources/background.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::sources {
namespace fs = std::filesystem;
namespace {

// Ages are compared as whole microseconds: 24 h is 86,400,000,000.
constexpr std::int64_t kMaxAgeMicros = std::chrono::duration_cast<std::chrono::microseconds>(kPlaylistCopyMaxAge).count();

std::int64_t micros(core::WallTime t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// Runs on a worker at each use of the folder. A thrown error, a refused chmod and a path that is
// not a directory all end as nullopt, which makes directory() disable the cache.
std::optional<fs::path> prepareFolder(fs::path folder) {
  try {
    core::ensurePrivateFolders(folder);
    // A folder left by an earlier run keeps its mode otherwise.
    if (::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    if (!fs::is_directory(folder)) return std::nullopt;
    return folder;
  } catch (...) {
    return std::nullopt;
  }
}

// The copy ends with this line and the length of what was written before it, so a copy that
// lost its end (a crash, a full disk, another program) is never served as a shorter playlist.
constexpr std::string_view kLengthMark = "\n#narvo-copy-bytes:";

// For the five bytes "hello" this gives a newline, "#narvo-copy-bytes:5" and a closing newline.
// The closing newline shows that the digits themselves were not cut: without it, 123 shortened to
// 12 would still read as a number.
std::string lengthTrailer(std::size_t length) { return std::string(kLengthMark) + std::to_string(length) + "\n"; }

// The playlist bytes of a copy, or nullopt when its trailer is missing or names another length.
std::optional<std::string> withoutTrailer(std::string copy) {
  if (copy.empty() || copy.back() != '\n') return std::nullopt;
  // Searched from the end, because the playlist itself may contain the mark; the last one is the
  // one writeCopy added.
  const std::size_t mark = copy.rfind(kLengthMark, copy.size() - 1);
  if (mark == std::string::npos) return std::nullopt;
  // The mark ends in ':' and the copy in a newline, so the mark ends before the last byte and this
  // length cannot go below zero.
  const std::string_view digits(copy.data() + mark + kLengthMark.size(), copy.size() - 1 - mark - kLengthMark.size());
  std::size_t length = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // The mark's position is also the number of bytes before it. With "abc" the mark is at 3 and the
  // digits say 3, so the copy is whole. Empty digits, other characters among them and a number too
  // big for size_t are refused as well.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || length != mark) {
    return std::nullopt;
  }
  copy.resize(mark);
  return copy;
}

struct CopyRead {
  std::optional<std::string> bytes;
  bool incomplete = false;  // there was a copy, but not all of it: it was deleted
};

// A missing, irregular, old or unreadable file gives an empty result with incomplete unset, so
// read() treats it silently as no copy. Only a bad trailer sets the flag.
CopyRead readFresh(fs::path file, std::int64_t nowMicros) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Seconds and nanoseconds joined into microseconds: 2 s and 500,000 ns give 2,000,500.
  const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
  // A copy exactly 24 h old is still served. An older one stays on disk until it is written over,
  // deleted or pruned.
  if (nowMicros - modified > kMaxAgeMicros) return {};
  int error = 0;
  std::optional<std::string> copy = core::readWholeFile(file, error);
  if (!copy) return {};
  CopyRead read;
  read.bytes = withoutTrailer(std::move(*copy));
  if (!read.bytes) {
    read.incomplete = true;
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  return read;
}

// The reason the copy could not be written; nullopt when it is in place.
std::optional<std::string> writeCopy(fs::path folder, std::string name, std::shared_ptr<const std::string> bytes) {
  try {
    // The file is opened with mode 0600 from the start, since the bytes may carry credentials.
    core::ReplacementFile file(folder / name, 0600);
    file.write(*bytes);
    // The trailer goes last, so its presence vouches for everything before it. An exception in
    // these steps skips the commit and becomes the text that write() logs.
    file.write(lengthTrailer(bytes->size()));
    file.commit();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// The safe writer's names, and "<copy>.<microseconds>.tmp" of earlier versions.
bool isLeftover(std::string_view name) {
  if (core::isReplacementTemporaryName(name)) return true;
  if (!name.ends_with(".tmp")) return false;
  // "ab12.m3u.1700.tmp" becomes "ab12.m3u.1700"; the part before the last dot ends in ".m3u" and
  // the rest is digits, so it matches. "ab12.m3u.tmp" leaves "ab12" before the dot and does not.
  name.remove_suffix(4);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size() || !name.substr(0, dot).ends_with(".m3u")) return false;
  return name.substr(dot + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

void removeLeftovers(fs::path folder) { core::removeStaleTemporaryFiles(folder, std::chrono::minutes(1), isLeftover); }

void removeFile(fs::path file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

void pruneFolder(fs::path folder, std::set<std::string> keep) {
  std::error_code ec;
  // An error when opening or advancing ends the loop quietly, with the remaining files left in
  // place.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // is_regular_file follows links, so links to plain files need the second test to be skipped.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    // keep holds bare file names, not paths. An empty set keeps nothing.
    if (keep.count(it->path().filename().string())) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

void removeFolder(fs::path folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

CacheDaListaM3u::CacheDaListaM3u(fs::path supportFolder, core::Clock* clock)
    : supportFolder_(std::move(supportFolder)), clock_(clock) {}

core::Clock& CacheDaListaM3u::clock() const { return clock_ ? *clock_ : core::defaultClock(); }

// The name is 64 hex digits plus ".m3u" whatever the address holds, so slashes and long queries
// cannot spoil the path. Two spellings of one address give two copies.
std::string CacheDaListaM3u::fileNameFor(std::string_view url) {
  const auto digest = core::sha256(url);
  return core::toHex(digest.data(), digest.size()) + ".m3u";
}

core::Task<std::optional<fs::path>> CacheDaListaM3u::directory() {
  if (disabled_) co_return std::nullopt;
  // folder_ is empty before the first success and after clear(). A known folder is still prepared
  // again on each call, so one deleted meanwhile comes back.
  fs::path wanted = folder_ ? *folder_ : fs::path();
  if (wanted.empty()) {
    try {
      wanted = (supportFolder_.empty() ? core::applicationSupportDirectory() : supportFolder_) / "narvo_m3u";
    } catch (...) {
      disabled_ = true;
      co_return std::nullopt;
    }
  }
  const core::LifetimeToken vivo = vivo_.token();
  std::optional<fs::path> folder = co_await runBlockingIo(prepareFolder, wanted);
  if (!vivo) co_return folder;  // the cache went away meanwhile: only its members are gone
  if (!folder) {
    disabled_ = true;
    folder_.reset();
    co_return std::nullopt;
  }
  // Once a run: temporary files a crash left behind (a write under way is never touched).
  if (!sweptLeftovers_) {
    // Set before the sweep is detached, with no wait between test and set, so overlapping calls
    // start one sweep.
    sweptLeftovers_ = true;
    core::detach(runBlockingIo(removeLeftovers, *folder), "CacheDaListaM3u.directory");
  }
  folder_ = folder;
  co_return folder;
}

core::Task<std::optional<std::string>> CacheDaListaM3u::read(std::string url) {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  // directory() may return a folder even when the cache is gone, so the token is checked here
  // before clock() reads a member.
  if (!folder || !vivo) co_return std::nullopt;
  const std::int64_t now = micros(clock().wallNow());
  CopyRead copy = co_await runBlockingIo(readFresh, *folder / fileNameFor(url), now);
  if (copy.incomplete) {
    core::Logger::warning("Cópia da lista M3U incompleta descartada; a lista será baixada de novo", "CacheDaListaM3u.read");
  }
  co_return std::move(copy.bytes);
}

core::Task<void> CacheDaListaM3u::write(std::string url, std::shared_ptr<const std::string> bytes) {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  if (!folder || !bytes || !vivo) co_return;
  std::optional<std::string> failure = co_await runBlockingIo(writeCopy, *folder, fileNameFor(url), std::move(bytes));
  if (failure) {
    core::Logger::warning("Falha ao gravar a cópia da lista M3U", "CacheDaListaM3u.write", core::LoggedError(*failure));
  }
}

// Needs no lifetime token: after the wait it uses only the returned folder and a static method.
core::Task<void> CacheDaListaM3u::del(std::string url) {
  const auto folder = co_await directory();
  if (!folder) co_return;
  co_await runBlockingIo(removeFile, *folder / fileNameFor(url));
}

core::Task<void> CacheDaListaM3u::prune(std::set<std::string> urls) {
  const auto folder = co_await directory();
  if (!folder) co_return;
  std::set<std::string> names;
  // The worker sees file names only, so the addresses are hashed before the handover.
  for (const std::string& url : urls) names.insert(fileNameFor(url));
  co_await runBlockingIo(pruneFolder, *folder, std::move(names));
}

core::Task<void> CacheDaListaM3u::clear() {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  // Forgotten before the removal starts, so the next directory() works out the path afresh.
  if (vivo) folder_.reset();
  if (!folder) co_return;
  co_await runBlockingIo(removeFolder, *folder);
}

}  // namespace narvo::sources
