/*
 * Keeps copies of playlists on disk, one file per address, named by the SHA-256 of that address. A
 * public operation first awaits directory(), which prepares the private folder or switches the
 * cache off, then hands the file work to a free function on a worker. Those functions get their
 * arguments by value and touch no member, so they may outlast the cache object. After a
 * suspension, clock_, folder_ and disabled_ are used only once the lifetime token shows that the
 * object still exists.
 */
#include "app/content/cache_da_lista_m3u.hpp"

#include <sys/stat.h>

#include <chrono>
#include <system_error>

#include "app/content/background.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::content {
namespace fs = std::filesystem;
namespace {

constexpr std::int64_t kMaxAgeMicros = std::chrono::duration_cast<std::chrono::microseconds>(kPlaylistCopyMaxAge).count();

std::int64_t micros(core::WallTime t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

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

std::optional<std::string> readFresh(fs::path file, std::int64_t nowMicros) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
  // Only an age above the limit is stale: a copy exactly kMaxAgeMicros old is still served, and so
  // is one whose modification time lies ahead of the clock, as its age is negative.
  if (nowMicros - modified > kMaxAgeMicros) return std::nullopt;
  int error = 0;
  return core::readWholeFile(file, error);
}

void writeCopy(fs::path folder, std::string name, std::shared_ptr<const std::string> bytes, std::int64_t nowMicros) {
  // Written under a temporary name in the same folder and then renamed, so a reader finds the old
  // copy or the new one, not half a file. A leftover .tmp is not among the names prune keeps, so
  // prune deletes it.
  const fs::path tmp = folder / (name + "." + std::to_string(nowMicros) + ".tmp");
  try {
    core::writeFlushedFile(tmp, *bytes, 0600);
    fs::rename(tmp, folder / name);
    // Makes the rename itself last through a power loss. If this throws, the temporary name is
    // already gone and the new copy stays.
    core::syncFolder(folder);
  } catch (...) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
  }
}

void removeFile(fs::path file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

void pruneFolder(fs::path folder, std::set<std::string> keep) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // is_regular_file follows links, so links need their own test; links and subfolders stay.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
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

std::string CacheDaListaM3u::fileNameFor(std::string_view url) {
  const auto digest = core::sha256(url);
  return core::toHex(digest.data(), digest.size()) + ".m3u";
}

core::Task<std::optional<fs::path>> CacheDaListaM3u::directory() {
  if (disabled_) co_return std::nullopt;
  // folder_ only saves working out the path. prepareFolder still runs on each call, so a folder
  // that clear() removed is created again before use.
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
  folder_ = folder;
  co_return folder;
}

core::Task<std::optional<std::string>> CacheDaListaM3u::read(std::string url) {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  if (!folder || !vivo) co_return std::nullopt;
  const std::int64_t now = micros(clock().wallNow());
  co_return co_await runBlockingIo(readFresh, *folder / fileNameFor(url), now);
}

core::Task<void> CacheDaListaM3u::write(std::string url, std::shared_ptr<const std::string> bytes) {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  if (!folder || !bytes || !vivo) co_return;
  const std::int64_t now = micros(clock().wallNow());
  co_await runBlockingIo(writeCopy, *folder, fileNameFor(url), std::move(bytes), now);
}

core::Task<void> CacheDaListaM3u::del(std::string url) {
  const auto folder = co_await directory();
  if (!folder) co_return;
  co_await runBlockingIo(removeFile, *folder / fileNameFor(url));
}

core::Task<void> CacheDaListaM3u::prune(std::set<std::string> urls) {
  const auto folder = co_await directory();
  if (!folder) co_return;
  std::set<std::string> names;
  for (const std::string& url : urls) names.insert(fileNameFor(url));
  co_await runBlockingIo(pruneFolder, *folder, std::move(names));
}

core::Task<void> CacheDaListaM3u::clear() {
  const core::LifetimeToken vivo = vivo_.token();
  const auto folder = co_await directory();
  if (vivo) folder_.reset();
  if (!folder) co_return;
  co_await runBlockingIo(removeFolder, *folder);
}

}  // namespace narvo::content
