#include "app/core/platform/safe_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/core/platform/replacement_file.hpp"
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

TEST(ReplacementFile, StaleLeftoversAreRemovedButNeverAFileBeingWritten) {
  narvo::test::TempDir dir;
  const auto old = std::chrono::system_clock::now() - std::chrono::minutes(2);
  // One being written for a long time: old, but its writer holds it.
  ReplacementFile writing(dir.path() / "lista.json");
  writing.write("under way");
  ASSERT_TRUE(narvo::test::setFileTime(writing.temporaryPath(), old));
  EXPECT_TRUE(isReplacementTemporaryName(writing.temporaryPath().filename().string()));
  for (const char* name : {"movies_1.json.narvo-Ab12Cd.tmp", "movies_2.json.Qw3rTy.tmp", "fresh.json.narvo-Zz99zz.tmp",
                           "notes.tmp", "movies_3.json", "x.json.narvo-ab.tmp"}) {
    writeFile(dir.path() / name, "x");
    if (std::string(name) != "fresh.json.narvo-Zz99zz.tmp") ASSERT_TRUE(narvo::test::setFileTime(dir.path() / name, old));
  }
  EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 2u);
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{writing.temporaryPath().filename().string(), "fresh.json.narvo-Zz99zz.tmp", "notes.tmp",
                                   "movies_3.json", "x.json.narvo-ab.tmp"}));
  writing.commit();
  EXPECT_EQ(readFile(dir.path() / "lista.json"), "under way");
  // Once closed, the same file would be fair game: the lock ends with the writer's descriptor.
  EXPECT_EQ(removeStaleTemporaryFiles(dir.path(), std::chrono::seconds(0)), 1u);
  EXPECT_FALSE(fs::exists(dir.path() / "fresh.json.narvo-Zz99zz.tmp"));
}

// Sizes around the read's own buffers: empty, one byte, 64 KiB, and a big file past the size
// that takes huge pages, with NUL and high bytes in it.
TEST(ReadWholeFile, GivesBackEveryByteOfFilesOfAnySize) {
  narvo::test::TempDir dir;
  for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65536), std::size_t(3 << 20) + 7}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) % 256);
    const fs::path file = dir.path() / ("f" + std::to_string(size));
    writeFile(file, bytes);
    int error = 0;
    const auto read = readWholeFile(file, error);
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_EQ(*read, bytes) << size;
  }
}

// A file whose size the system reports as 0 still has content (as /proc files do): it is read
// to its end, not to the size it claimed.
TEST(ReadWholeFile, ReadsPastASizeThatSaysLess) {
  int error = 0;
  const auto status = readWholeFile("/proc/self/status", error);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST(ReadWholeFile, RefusesWhatIsNoRegularFileWithItsErrno) {
  narvo::test::TempDir dir;
  const struct {
    fs::path path;
    int error;
  } cases[] = {{dir.path() / "missing", ENOENT}, {dir.path(), EISDIR}, {"/dev/null", EINVAL}, {dir.path() / "fifo", EINVAL}};
  // A FIFO nobody writes to: refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(readWholeFile(c.path, error).has_value()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

}  // namespace
}  // namespace narvo::core
