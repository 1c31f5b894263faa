#pragma once
// The file-system side of offline downloads: the download folder, deleting a download's files
// and opening a folder in the file manager. Main thread; the disk work runs on the I/O pool.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/core/errors/result.hpp"

namespace narvo::core {
class AppPreferences;
}

namespace narvo::library {

struct DownloadItem;

// Every download lives in this subfolder of the base folder.
inline constexpr const char* kDownloadsFolderName = "NarvoDownloads";
inline constexpr const char* kPartialSuffix = ".parcial";

class DownloadStorage {
 public:
  static DownloadStorage& instance();
  DownloadStorage();

  // The user's chosen base folder ("desktop.pasta_downloads"); the start-up copies it in at
  // start and on every change. None or empty: the user's Downloads, else Documents folder.
  void setChosenFolder(std::optional<std::string> folder) { chosenFolder_ = std::move(folder); }

  // The user's Downloads folder as the desktop's user-directory settings name it, or none.
  // Replaceable; the default reads "<config home>/user-dirs.dirs" (XDG_DOWNLOAD_DIR).
  std::function<std::optional<std::filesystem::path>()> downloadsFolderLookup;

  // "<base>/NarvoDownloads", created with its parents. Failure when it cannot be made.
  core::Task<core::Result<std::filesystem::path>> downloadsDirectory();
  // The folder without creating it; none when no base folder is known.
  std::optional<std::filesystem::path> downloadsDirectoryPath() const;

  // Deletes "<path>.parcial" (errors ignored), then path; a missing file is a Success. Only
  // paths in the download folder, or in another "NarvoDownloads" folder an earlier choice
  // used, are deleted (their folder's symbolic links resolved); any other is a Failure.
  core::Task<core::Result<void>> deleteFileAndPartial(std::optional<std::string> path);

  // The saved download list of an account ("narvo_downloads_v1_<id>"; download_item.cpp).
  // Elements that cannot be read are skipped one by one and logged, and the original text is
  // kept once under "<key>.corrupt" before anything overwrites it. Items of another account are
  // dropped; items without one get this one. The legacy list moves to the first account loaded
  // while it exists. An empty account id reads and writes nothing.
  core::Result<std::vector<DownloadItem>> loadItems(core::AppPreferences& preferences, const std::string& accountId);
  core::Result<void> saveItems(core::AppPreferences& preferences, const std::string& accountId,
                               const std::vector<DownloadItem>& items);

 private:
  std::optional<std::string> chosenFolder_;
};

// The XDG_DOWNLOAD_DIR entry of "<config home>/user-dirs.dirs", or none.
std::optional<std::filesystem::path> downloadUserDirectory();

// Creates folder (with its parents) when missing, then runs "xdg-open" on it and waits for its
// end. Every failure is ignored.
core::Task<void> openFolderInFileManager(std::string folder);

}  // namespace narvo::library
