/*
 * Puts a file into memory with readable padding after its end. The constructor first tries to map
 * a regular file over an anonymous reservation, and otherwise reads it into a block of its own;
 * either way mapping_ and mapped_ describe the one region the destructor unmaps. The release calls
 * hand pages back while that region stays mapped.
 */
#include "app/core/catalogue/file_buffer.hpp"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "app/core/platform/large_block.hpp"

namespace narvo::core {

namespace fs = std::filesystem;

namespace json_kernel {

FileBuffer::FileBuffer(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fs::filesystem_error("open", file, std::error_code(errno, std::generic_category()));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw fs::filesystem_error("stat", file, std::error_code(e, std::generic_category()));
  }
  size_ = static_cast<std::size_t>(st.st_size);
  if (S_ISREG(st.st_mode) && size_ > 0) {
    // The file's pages, then fresh ones for the padding; the bytes after the end of the file
    // on its last page read as zeros.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages and padding of at most one page, a file of 10000 bytes takes 12288 and
    // the padding 4096, 16384 in all.
    mapped_ = (size_ + page - 1) / page * page + (simdjson::SIMDJSON_PADDING + page - 1) / page * page;
    void* room = ::mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room != MAP_FAILED) {
      // Only the front is replaced by the file; the anonymous pages behind it keep the padding
      // readable even when the file ends exactly on a page boundary.
      if (::mmap(room, size_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED) {
        ::close(fd);
        mapping_ = data_ = static_cast<char*>(room);
        mappedFile_ = true;
        return;
      }
      ::munmap(room, mapped_);
    }
  }
  // On a huge-page boundary: a big list then costs a few dozen page faults instead of tens of
  // thousands.
  mapped_ = core::detail::pageRounded(size_ + simdjson::SIMDJSON_PADDING);
  try {
    mapping_ = data_ = static_cast<char*>(core::hugePageAlignedBlock(mapped_));
  } catch (...) {
    ::close(fd);
    // The destructor does not run when the constructor throws, so each failure path cleans up for
    // itself.
    throw;
  }
  if (size_ >= core::kHugePageBytes) ::madvise(data_, mapped_, MADV_HUGEPAGE);
  std::size_t got = 0;
  while (got < size_) {
    ssize_t n = ::read(fd, data_ + got, size_ - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read of 0 means the file ended before the size fstat gave, which is reported as EIO.
      int e = n < 0 ? errno : EIO;
      ::close(fd);
      ::munmap(mapping_, mapped_);
      throw fs::filesystem_error("read", file, std::error_code(e, std::generic_category()));
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

FileBuffer::~FileBuffer() { ::munmap(mapping_, mapped_); }

void FileBuffer::releaseBetween(const char* begin, const char* end) {
  if (!mappedFile_) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounded inwards, so a page shared with neighbouring text is kept: with 4096-byte pages, 5000
  // to 20000 gives back 8192 to 16384.
  const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto last = reinterpret_cast<std::uintptr_t>(end) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// For a file read into memory, pages given back read as zeros afterwards, so the caller must not
// return to text further back than the margin.
void FileBuffer::releaseBefore(const char* position) {
  constexpr std::size_t kMargin = 1 << 20;
  auto offset = static_cast<std::size_t>(position - data_);
  if (offset < kMargin + released_) return;
  std::size_t end = (offset - kMargin) / core::kHugePageBytes * core::kHugePageBytes;
  if (end <= released_) return;
  ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace json_kernel

}  // namespace narvo::core
