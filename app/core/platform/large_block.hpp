#pragma once
// Memory for big growable buffers (response bodies, catalogue lists). A block of 1 MiB or more
// is its own mapping: freeing it hands its pages straight back to the system. Through malloc,
// a freed big block would raise malloc's mapping threshold, and the next ones (a list's
// short-lived decoding parts) would land in its heaps, where the long-lived chunks around
// them keep the freed space from ever being returned.
//
// Threads: any; a block belongs to one owner at a time.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace narvo::core {

inline constexpr std::size_t kLargeBlockBytes = std::size_t(1) << 20;

namespace detail {
inline std::size_t pageRounded(std::size_t bytes) {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
}  // namespace detail

// The block data of oldBytes (null and 0 for none) resized to newBytes (> 0), its content kept
// up to the smaller size. Throws std::bad_alloc; the old block is untouched then.
inline void* resizeBlock(void* data, std::size_t oldBytes, std::size_t newBytes) {
  const bool wasMapped = data && oldBytes >= kLargeBlockBytes;
  const bool mapped = newBytes >= kLargeBlockBytes;
  if (!wasMapped && !mapped) {
    void* p = std::realloc(data, newBytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  if (wasMapped && mapped) {
    void* p = ::mremap(data, detail::pageRounded(oldBytes), detail::pageRounded(newBytes), MREMAP_MAYMOVE);
    if (p != MAP_FAILED) return p;
    // A mapping split by advice on part of it cannot be remapped whole: copied below instead.
  }
  void* p = nullptr;
  if (mapped) {
    p = ::mmap(nullptr, detail::pageRounded(newBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
  } else {
    p = std::malloc(newBytes);
    if (!p) throw std::bad_alloc();
  }
  if (data) {
    std::memcpy(p, data, std::min(oldBytes, newBytes));
    if (wasMapped) ::munmap(data, detail::pageRounded(oldBytes));
    else std::free(data);
  }
  return p;
}

// Buffers filled front to back at once are backed by huge pages where the system allows: they
// spare most of the page faults, which cost more than the filling itself for big lists.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages over the whole pages inside [data, data + bytes).
inline void adviseHugePages(void* data, std::size_t bytes) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A mapping of its own of pageRounded(bytes), starting on a huge-page boundary so that its first
// megabytes are huge pages too; at kLargeBlockBytes or more, resizeBlock and freeBlock take it like
// their own blocks. Throws std::bad_alloc.
inline void* hugePageAlignedBlock(std::size_t bytes) {
  const std::size_t size = detail::pageRounded(bytes);
  void* p = ::mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(p);
  const std::size_t head = (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (head) ::munmap(start, head);
  if (kHugePageBytes - head) ::munmap(start + head + size, kHugePageBytes - head);
  return start + head;
}

// Frees a block of resizeBlock; bytes as last asked for.
inline void freeBlock(void* data, std::size_t bytes) noexcept {
  if (!data) return;
  if (bytes >= kLargeBlockBytes) ::munmap(data, detail::pageRounded(bytes));
  else std::free(data);
}

}  // namespace narvo::core
