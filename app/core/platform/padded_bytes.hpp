#pragma once
// A growable byte buffer that always keeps kPadding readable bytes after its end, so a SIMD
// parser (simdjson wants SIMDJSON_PADDING) can read the bytes in place with no padded copy.
// Large buffers are mappings of their own (large_block.hpp) and grow by remapping pages
// instead of copying them.
//
// Threads: one thread at a time; left unchanged once filled, except by the one consumer that
// owns it last. Move-only: a body is never copied by accident.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "app/core/platform/large_block.hpp"

namespace narvo::core {

class PaddedBytes {
 public:
  // At least simdjson's SIMDJSON_PADDING (checked where it is parsed).
  static constexpr std::size_t kPadding = 64;

  PaddedBytes() = default;
  PaddedBytes(PaddedBytes&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), room_(std::exchange(o.room_, 0)) {}
  PaddedBytes& operator=(PaddedBytes&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      room_ = std::exchange(o.room_, 0);
    }
    return *this;
  }
  PaddedBytes(const PaddedBytes&) = delete;
  PaddedBytes& operator=(const PaddedBytes&) = delete;
  ~PaddedBytes() { release(); }

  explicit PaddedBytes(std::string_view text) { append(text); }

  const char* data() const noexcept { return data_ ? data_ : kEmpty; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // Bytes readable from data(): size() + kPadding at least.
  std::size_t capacity() const noexcept { return data_ ? room_ + kPadding : kPadding; }
  std::string_view view() const noexcept { return {data(), size_}; }

  // Room for n bytes of content (plus the padding). Throws std::bad_alloc.
  void reserve(std::size_t n) {
    if (n <= room_ && data_) return;
    if (n > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    data_ = static_cast<char*>(resizeBlock(data_, data_ ? room_ + kPadding : 0, n + kPadding));
    room_ = n;
    std::memset(data_ + size_, 0, kPadding);
  }
  void append(std::string_view bytes) {
    if (room_ - size_ < bytes.size() || !data_) reserve(size_ + std::max(bytes.size(), size_ / 2) + 4096);
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    std::memset(data_ + size_, 0, kPadding);  // the padding after the content stays zero
  }
  // For a consumer that reads the buffer once, front to back: hands the whole pages before
  // offset back to the system (they read as zeros afterwards) and lets it write anywhere.
  char* mutableData() noexcept { return data_; }
  void releaseBefore(std::size_t offset) noexcept {
    if (!data_ || offset > size_) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto begin = (reinterpret_cast<std::uintptr_t>(data_) + page - 1) / page * page;
    auto end = (reinterpret_cast<std::uintptr_t>(data_) + offset) / page * page;
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
  // The same for the whole pages inside [begin, end), for consumers that read stretches of the
  // buffer on several threads, each stretch once; the bytes around them stay.
  void releaseBetween(std::size_t begin, std::size_t end) noexcept {
    if (!data_ || begin >= end || end > size_) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<std::uintptr_t>(data_) + begin + page - 1) / page * page;
    auto last = (reinterpret_cast<std::uintptr_t>(data_) + end) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
  void clear() noexcept {
    if (data_) std::memset(data_, 0, kPadding);
    size_ = 0;
  }

 private:
  void release() noexcept {
    if (data_) freeBlock(data_, room_ + kPadding);
  }
  static constexpr char kEmpty[kPadding] = {};
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // content bytes that fit; kPadding more are always allocated
};

}  // namespace narvo::core
