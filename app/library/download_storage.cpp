/*
 * Works out where downloads live, creates that folder, deletes a download's files and opens a
 * folder in the file manager. The choice of folder is made on the calling thread; the blocking
 * helpers then run through runBlockingIo with their own copies of the paths. Helpers report
 * trouble by throwing, and the two Result-returning coroutines turn that into a Failure, so their
 * callers check a result instead of catching.
 */
#include "app/library/download_storage.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/core/async/worker_pool.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/shell/programa_externo.hpp"

namespace narvo::library {

namespace fs = std::filesystem;

namespace {

fs::path createFolder(fs::path folder) {
  fs::create_directories(folder);  // throws filesystem_error
  if (!fs::is_directory(folder)) throw std::runtime_error("The download folder is not a folder");
  return folder;
}

// Deletes one download's files; runs on the I/O pool. allowed is the current download folder.
void deleteInside(fs::path file, std::optional<fs::path> allowed) {
  std::string name = file.filename().string();
  // A path ending in a slash has an empty name, and "." or ".." would name a folder, so none of
  // them may reach remove().
  if (name.empty() || name == "." || name == "..") throw std::invalid_argument("Not a download file");
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and accepts a missing tail, so a
  // folder that is already gone is no error here.
  fs::path folder = fs::weakly_canonical(fs::absolute(file.parent_path()), ec);
  if (ec) throw fs::filesystem_error("The download's folder cannot be resolved", file, ec);
  bool inside = folder.filename() == kDownloadsFolderName;
  if (!inside && allowed) {
    fs::path root = fs::weakly_canonical(*allowed, ec);
    if (!ec) {
      auto rel = folder.lexically_relative(root);
      // With root /d/NarvoDownloads, the folder /d/NarvoDownloads/x gives "x" and is inside, while
      // /d/other gives "../other" and is not. The root itself gives "." and passes.
      inside = !rel.empty() && *rel.begin() != "..";
    }
  }
  if (!inside) throw std::invalid_argument("Refused to delete a file outside the download folder");
  // Built from the resolved folder, so the path deleted is the one just checked.
  fs::path target = folder / name;
  fs::path partial = target;
  partial += kPartialSuffix;
  // remove() takes a symbolic link itself away, never what it points to.
  fs::remove(partial, ec);
  fs::remove(target);  // false for a missing file; throws on other failures
}

}  // namespace

std::optional<fs::path> downloadUserDirectory() {
  std::ifstream in(core::xdgConfigHome() / "user-dirs.dirs");
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return core::parseUserDirsEntry(text.str(), "XDG_DOWNLOAD_DIR", core::homeDirectory());
}

DownloadStorage& DownloadStorage::instance() {
  static DownloadStorage storage;
  return storage;
}

DownloadStorage::DownloadStorage() : downloadsFolderLookup(downloadUserDirectory) {}

std::optional<fs::path> DownloadStorage::downloadsDirectoryPath() const {
  std::optional<fs::path> base;
  // The first base found wins: the chosen folder, the lookup, then Documents. A choice of "/mnt/d"
  // gives "/mnt/d/NarvoDownloads".
  if (chosenFolder_ && !chosenFolder_->empty()) base = fs::path(*chosenFolder_);
  if (!base && downloadsFolderLookup) base = downloadsFolderLookup();
  if (!base || base->empty()) base = core::documentsDirectory();
  if (base->empty()) return std::nullopt;
  return *base / kDownloadsFolderName;
}

core::Task<core::Result<fs::path>> DownloadStorage::downloadsDirectory() {
  try {
    std::optional<fs::path> folder = downloadsDirectoryPath();
    if (!folder) throw std::runtime_error("No folder for downloads");
    fs::path made = co_await core::runBlockingIo(createFolder, *folder);
    co_return core::Success(std::move(made));
  } catch (...) {
    co_return core::Failure{core::ApiError::fromException(std::current_exception())};
  }
}

core::Task<core::Result<void>> DownloadStorage::deleteFileAndPartial(std::optional<std::string> path) {
  if (!path || path->empty()) co_return core::Success();
  try {
    // The allowed folder is worked out before the job is handed over, so the pool thread never
    // reads chosenFolder_.
    co_await core::runBlockingIo(deleteInside, fs::path(*path), downloadsDirectoryPath());
    co_return core::Success();
  } catch (...) {
    co_return core::Failure{core::ApiError::fromException(std::current_exception())};
  }
}

namespace {
void createQuietly(fs::path folder) {
  // The error code keeps a failed creation from throwing, so xdg-open is still tried.
  std::error_code ec;
  fs::create_directories(folder, ec);
}
}  // namespace

core::Task<void> openFolderInFileManager(std::string folder) {
  try {
    std::error_code ec;
    // An absolute path, so the one argument can never read as an option.
    fs::path absolute = fs::absolute(folder, ec);
    if (ec) co_return;
    co_await core::runBlockingIo(createQuietly, absolute);
    std::vector<std::string> argv{"xdg-open", absolute.string()};
    co_await shell::executarPrograma(std::move(argv), false);
  } catch (...) {
    // Nothing to report: the folder simply does not open.
  }
}

}  // namespace narvo::library
