/*
 * Exercises the download folder against a real file system under a temporary home. DownloadStorage
 * picks the folder, creates it, and deletes a download together with its partial file, but only
 * where the path really lies in a download folder. Free space and opening the folder are checked
 * alongside. The calls are asynchronous, so each test waits for a result before it looks at the
 * disk.
 */
#include "app/library/download_storage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/platform/standard_folders.hpp"
#include "app/library/disk_space_service.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::library {
namespace {

namespace fs = std::filesystem;
using narvo::test::readFile;
using narvo::test::writeFile;

// The home is declared before the storage and is therefore constructed first. SetUp clears the
// chosen folder, so every test begins without a user choice.
class DownloadStorageTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    storage.setChosenFolder(std::nullopt);
  }
  narvo::test::TempHome home;
  DownloadStorage storage;
};

// The order is the chosen folder, the downloads entry, the documents entry and finally Documents
// under the home. An empty choice counts as none. NarvoDownloads is appended in every case.
TEST_F(DownloadStorageTest, ChoosesTheFolderInOrderOfPreference) {
  const fs::path chosen = home.home() / "Chosen";
  const fs::path downloads = home.home() / "Baixados";
  const fs::path documents = home.home() / "Docs";
  struct Case {
    const char* name;
    std::optional<std::string> chosenFolder;
    std::string userDirs;
    fs::path expected;
  };
  const Case cases[] = {
      {"chosen", chosen.string(), "XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n", chosen / "NarvoDownloads"},
      {"empty choice", std::string(), "XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n", downloads / "NarvoDownloads"},
      {"downloads", std::nullopt, "XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
       downloads / "NarvoDownloads"},
      {"documents", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", documents / "NarvoDownloads"},
      {"nothing named", std::nullopt, "", home.home() / "Documents/NarvoDownloads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rewritten each round while the storage object stays the same, so the lookup has
    // to read it afresh on every call.
    writeFile(home.configHome() / "user-dirs.dirs", c.userDirs);
    storage.setChosenFolder(c.chosenFolder);
    auto result = wait(storage.downloadsDirectory());
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.valueOrThrow(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));  // created on first use
  }
}

// The replacement supplies only the parent folder; the NarvoDownloads part is still added to it.
TEST_F(DownloadStorageTest, TheDownloadsLookupIsReplaceable) {
  storage.downloadsFolderLookup = [&] { return std::optional<fs::path>(home.home() / "Elsewhere"); };
  auto result = wait(storage.downloadsDirectory());
  ASSERT_TRUE(result.isSuccess());
  EXPECT_EQ(result.valueOrThrow(), home.home() / "Elsewhere/NarvoDownloads");
}

TEST_F(DownloadStorageTest, AFolderThatCannotBeMadeIsAFailure) {
  // A regular file where a parent folder is needed makes creation fail for any user, including
  // root, which a permission bit would not.
  writeFile(home.home() / "plain-file", "x");
  storage.setChosenFolder((home.home() / "plain-file").string());
  auto result = wait(storage.downloadsDirectory());
  EXPECT_TRUE(result.isFailure());
}

// Callers pass the final path only, and the partial is found by adding ".parcial" to it. Deleting
// is idempotent: missing files and an absent path both count as success.
TEST_F(DownloadStorageTest, DeletesTheFileAndItsPartialInsideTheFolder) {
  storage.setChosenFolder(home.home().string());
  fs::path folder = wait(storage.downloadsDirectory()).valueOrThrow();
  writeFile(folder / "Film.mp4", "done");
  writeFile(folder / "Film.mp4.parcial", "part");
  EXPECT_TRUE(wait(storage.deleteFileAndPartial((folder / "Film.mp4").string())).isSuccess());
  EXPECT_FALSE(fs::exists(folder / "Film.mp4"));
  EXPECT_FALSE(fs::exists(folder / "Film.mp4.parcial"));
  // Already gone: still a success, and a partial left alone is removed.
  writeFile(folder / "Gone.mp4.parcial", "part");
  EXPECT_TRUE(wait(storage.deleteFileAndPartial((folder / "Gone.mp4").string())).isSuccess());
  EXPECT_FALSE(fs::exists(folder / "Gone.mp4.parcial"));
  EXPECT_TRUE(wait(storage.deleteFileAndPartial(std::nullopt)).isSuccess());
  // A download from an earlier choice of folder can still be deleted.
  fs::path earlier = home.home() / "Old/NarvoDownloads";
  writeFile(earlier / "Old.mkv", "old");
  EXPECT_TRUE(wait(storage.deleteFileAndPartial((earlier / "Old.mkv").string())).isSuccess());
  EXPECT_FALSE(fs::exists(earlier / "Old.mkv"));
}

// Comparing path text would not be enough, since three of the four paths begin with the folder's
// own path. They leave it through ".." or through a linked directory, so the parent has to be
// resolved before the check.
TEST_F(DownloadStorageTest, RefusesPathsOutsideTheDownloadFolder) {
  storage.setChosenFolder(home.home().string());
  fs::path folder = wait(storage.downloadsDirectory()).valueOrThrow();
  fs::path outside = home.home() / "precious.txt";
  writeFile(outside, "keep");
  fs::create_directories(home.home() / "Other");
  fs::create_symlink(home.home() / "Other", folder / "link");  // a folder inside that leads out
  writeFile(home.home() / "Other/inner.mp4", "keep");
  for (const fs::path& path : {outside, folder / ".." / "precious.txt", folder / "link" / "inner.mp4", folder / ".."}) {
    SCOPED_TRACE(path.string());
    EXPECT_TRUE(wait(storage.deleteFileAndPartial(path.string())).isFailure());
  }
  EXPECT_EQ(readFile(outside), "keep");
  EXPECT_EQ(readFile(home.home() / "Other/inner.mp4"), "keep");
  // A symbolic link inside is removed itself, never what it points to.
  fs::create_symlink(outside, folder / "Sneaky.mp4");
  EXPECT_TRUE(wait(storage.deleteFileAndPartial((folder / "Sneaky.mp4").string())).isSuccess());
  EXPECT_FALSE(fs::is_symlink(folder / "Sneaky.mp4"));
  EXPECT_EQ(readFile(outside), "keep");
}

// The lookup climbs from not/yet/made to the nearest folder that exists and must not create any on
// the way. An empty path has no parent to fall back on and gives no value.
TEST_F(DownloadStorageTest, FreeSpaceOfAMissingFolderIsThatOfItsNearestParent) {
  auto parent = DiskSpaceService::freeBytesAt(home.home());
  ASSERT_TRUE(parent.has_value());
  auto missing = wait(DiskSpaceService::instance().freeBytes((home.home() / "not/yet/made").string()));
  ASSERT_TRUE(missing.has_value());
  // The same file system; other writers may move the figure a little meanwhile.
  EXPECT_NEAR(static_cast<double>(*missing), static_cast<double>(*parent), 64.0 * 1024 * 1024);
  EXPECT_FALSE(fs::exists(home.home() / "not"));
  EXPECT_FALSE(DiskSpaceService::freeBytesAt("").has_value());
}

TEST_F(DownloadStorageTest, OpensTheFolderWithXdgOpen) {
  fs::path bin = home.home() / "bin";
  fs::path record = home.home() / "opened.txt";
  writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.string() + "'\n");
  // Without the execute bit the script would be passed over in the PATH search.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  fs::path folder = home.home() / "To Open/NarvoDownloads";
  // The folder does not exist yet, so opening it has to create it first. PATH may only be restored
  // after the wait, or the real program could be started.
  wait(openFolderInFileManager(folder.string()));
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(readFile(record), "1|" + folder.string());
  // Without the program nothing is reported.
  ::setenv("PATH", (home.home() / "empty").c_str(), 1);
  // There is nothing to assert: the test passes if the wait ends normally.
  wait(openFolderInFileManager(folder.string()));
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace narvo::library
