#include "app/core/platform/safe_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/core/platform/standard_folders.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using narvo::test::modeOf;
using narvo::test::readFile;
using narvo::test::writeFile;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(ReplacementFile, TwoWritersOfOneTargetEachHaveAPrivateFileOfTheirOwn) {
  narvo::test::TempDir dir;
  const fs::path target = dir.path() / "lista.json";
  const mode_t oldMask = ::umask(0077);
  ReplacementFile first(target, 0644);
  ReplacementFile second(target);
  ::umask(oldMask);
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  EXPECT_EQ(modeOf(first.temporaryPath()), 0644u);  // exactly the mode asked for, whatever the umask
  EXPECT_EQ(modeOf(second.temporaryPath()), 0600u);
  first.write("first ");
  second.write("second");
  first.write("writer");
  first.commit();
  EXPECT_EQ(readFile(target), "first writer");
  second.commit();
  EXPECT_EQ(readFile(target), "second");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"lista.json"});
}

TEST(ReplacementFile, AFailedWriteOrOneNeverFinishedLeavesTheOldFileAndNoTemporary) {
  narvo::test::TempDir dir;
  const fs::path target = dir.path() / "cache.json";
  writeFile(target, "old");
  {
    ReplacementFile abandoned(target);
    abandoned.write("half of it");
  }  // destroyed before the rename
  {
    narvo::test::FileSizeLimit full(4096);
    EXPECT_THROW(replaceFileSafely(target, std::string(64 * 1024, 'x')), fs::filesystem_error);
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"cache.json"});
  // A folder that is gone: the create fails and names the path.
  EXPECT_THROW(replaceFileSafely(dir.path() / "missing" / "x.json", "x"), fs::filesystem_error);
}

TEST(OwnPrivateFolder, IsMadeOrTightenedTo0700) {
  narvo::test::TempDir dir;
  const fs::path made = dir.path() / "a" / "bancos";
  ensureOwnPrivateFolder(made);
  EXPECT_EQ(modeOf(made), 0700u);
  EXPECT_EQ(modeOf(dir.path() / "a"), 0700u);
  const fs::path open = dir.path() / "content_cache";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0755), fs::perm_options::replace);
  ensureOwnPrivateFolder(open);
  EXPECT_EQ(modeOf(open), 0700u);
}

}  // namespace
}  // namespace narvo::core
