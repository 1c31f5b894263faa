/*
 * Compares the choice of library files and byte ranges to read ahead with what the system's own
 * tools say, then checks that reading really brings pages back into memory. The dependency list is
 * held against ldd and the writable segment against readelf, so neither test carries a fixed list
 * that would age with the installed libmpv. The last test drops a scratch file from the page cache
 * and measures with mincore how much of it returns.
 */
#include "plugins/media_engine/mpv_prefetch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace fs = std::filesystem;
using narvo::plugins::findLibrary;
using narvo::plugins::libraryFilesOf;
using narvo::plugins::readIntoPageCache;

namespace {

// What the program loader itself resolves for the library, as ldd prints it.
std::set<fs::path> lddFiles(const fs::path& library) {
  // ldd lists only dependencies, so the library itself goes in first. Canonical paths make a
  // symlink and its target count as one file.
  std::set<fs::path> files{fs::canonical(library)};
  std::istringstream lines(narvo::test::commandOutput({"ldd", library.string()}));
  for (std::string line; std::getline(lines, line);) {
    // In "libz.so.1 => /lib/libz.so.1 (0x7f...)" the path starts three characters after the
    // arrow's position, past "=> ".
    auto arrow = line.find("=> /");
    std::string path = arrow != std::string::npos ? line.substr(arrow + 3) : "";
    // The program loader is printed with no arrow, as an indented absolute path. The vdso has
    // neither an arrow nor a slash, so its path stays empty and it is left out.
    if (path.empty() && line.find_first_not_of(" \t") != std::string::npos && line[line.find_first_not_of(" \t")] == '/')
      path = line.substr(line.find_first_not_of(" \t"));
    path = path.substr(0, path.find(" ("));
    if (!path.empty()) files.insert(fs::canonical(path));
  }
  return files;
}

// Mapping a file does not read it, so the measurement leaves the page cache as it was. The file
// must exist and not be empty, since a mapping of length zero fails.
double residentFraction(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  const auto size = static_cast<std::size_t>(fs::file_size(file));
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const long page = ::sysconf(_SC_PAGESIZE);
  // One byte per page, rounded up: with 4096-byte pages, 10000 bytes need (10000 + 4095) / 4096 =
  // 3.
  std::vector<unsigned char> in((size + page - 1) / page);
  ::mincore(map, size, in.data());
  ::munmap(map, size);
  ::close(fd);
  std::size_t resident = 0;
  // Only the lowest bit of each mincore byte says whether the page is resident; the others are
  // reserved.
  for (unsigned char c : in) resident += c & 1;
  return static_cast<double>(resident) / static_cast<double>(in.size());
}

}  // namespace

// The files read ahead are the ones the loader would map: none missing, none extra.
TEST(MpvPrefetch, FindsTheLibrariesTheLoaderResolves) {
  const fs::path libmpv = fs::canonical(NARVO_MPV_LIBRARY);
  const auto found = libraryFilesOf(libmpv);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), libmpv);
  const std::set<fs::path> ours(found.begin(), found.end());
  EXPECT_EQ(ours.size(), found.size()) << "a file listed twice";
  EXPECT_EQ(ours, lddFiles(libmpv));

  EXPECT_EQ(fs::canonical(findLibrary("libc.so.6")), fs::canonical(*std::find_if(ours.begin(), ours.end(), [](const fs::path& p) {
              return p.filename().string().rfind("libc.so", 0) == 0;
            })));
  EXPECT_TRUE(findLibrary("libnarvo-no-such-library.so.1").empty());
  EXPECT_TRUE(libraryFilesOf("/nonexistent/libx.so").empty());
}

// The loader's reads of a library: its head, and its writable segment as readelf shows it.
TEST(MpvPrefetch, CoversTheHeadAndTheWritableSegmentOfEachFile) {
  const fs::path libmpv = fs::canonical(NARVO_MPV_LIBRARY);
  const auto ranges = narvo::plugins::loaderReadsOf(libmpv);
  // A range at offset 0 is a file's head, so this set must name each library exactly as ldd does.
  std::set<fs::path> withHead;
  for (const auto& r : ranges)
    if (r.offset == 0) withHead.insert(r.file);
  EXPECT_EQ(withHead, lddFiles(libmpv));

  // "  LOAD  0x<offset> 0x<vaddr> 0x<paddr> 0x<filesz> 0x<memsz> RW  0x1000"
  std::istringstream lines(narvo::test::commandOutput({"readelf", "-lW", libmpv.string()}));
  std::optional<std::pair<off_t, off_t>> writable;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string type, offset, vaddr, paddr, filesz, memsz, flags;
    // Headings and shorter lines fail to fill seven fields or have another type. "RW" is one word,
    // so the flags field holds the W.
    if (fields >> type >> offset >> vaddr >> paddr >> filesz >> memsz >> flags && type == "LOAD" && flags.find('W') != std::string::npos)
      writable = {std::stoll(offset, nullptr, 16), std::stoll(filesz, nullptr, 16)};
  }
  ASSERT_TRUE(writable);
  // A segment that ends within the head is already covered by that read and needs no range of its
  // own.
  const bool inHead = writable->first + writable->second <= narvo::plugins::kLoaderHead;
  const bool listed = std::any_of(ranges.begin(), ranges.end(), [&](const narvo::plugins::FileRange& r) {
    return r.file == libmpv && r.offset == writable->first && r.length == writable->second;
  });
  EXPECT_TRUE(inHead || listed);
}

TEST(MpvPrefetch, ReadsFilesDroppedFromThePageCacheBackIn) {
  narvo::test::TempDir dir;
  const fs::path file = dir.path() / "library.bin";
  {
    // The block closes the stream, so all 8 MiB have left its buffer before the file is synced
    // below.
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  // Only clean pages can be dropped, hence the sync before the advice. Length 0 means up to the
  // end of the file.
  const int fd = ::open(file.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (residentFraction(file) > 0.5) GTEST_SKIP() << "this file system keeps the pages (tmpfs?)";

  // The missing file adds nothing to the total: 8 MiB comes back, not 8 MiB + 4096.
  EXPECT_EQ(readIntoPageCache({{file, 0, 8 << 20}, {dir.path() / "missing.so", 0, 4096}}), 8u << 20);
  // The reads are queued, not waited for: they land shortly after.
  for (int i = 0; i < 500 && residentFraction(file) < 0.99; ++i) ::usleep(10000);
  // The loop gives up after 500 sleeps of 10 ms, about five seconds, so reads that never land fail
  // here.
  EXPECT_GT(residentFraction(file), 0.99);
}
