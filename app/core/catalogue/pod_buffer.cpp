#include "app/core/catalogue/pod_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

#include "app/core/catalogue/packed_field.hpp"
#include "app/core/platform/large_block.hpp"

namespace narvo::core::detail {

namespace {
// Advised whole (the block is a mapping of its own) so that growing can still remap it.
void adviseWholeBlock(void* data, std::size_t bytes) {
  if (bytes >= 4 * core::kHugePageBytes) ::madvise(data, core::detail::pageRounded(bytes), MADV_HUGEPAGE);
}
}  // namespace

template <class T>
void PodBuffer<T>::reserve(std::size_t n) {
  if (n <= capacity_) return;
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
  // A new big block starts on a huge-page boundary: otherwise its first megabytes, where a list
  // of a few thousand rows lives whole, would be small pages.
  if (!data_ && n * sizeof(T) >= 4 * core::kHugePageBytes)
    data_ = static_cast<T*>(core::hugePageAlignedBlock(n * sizeof(T)));
  else data_ = static_cast<T*>(resizeBlock(data_, capacity_ * sizeof(T), n * sizeof(T)));
  capacity_ = n;
  adviseWholeBlock(data_, n * sizeof(T));
}

template <class T>
void PodBuffer<T>::shrinkToFit() {
  if (size_ == capacity_) return;
  if (size_ == 0) {
    release();
    return;
  }
  try {
    data_ = static_cast<T*>(resizeBlock(data_, capacity_ * sizeof(T), size_ * sizeof(T)));
    capacity_ = size_;
  } catch (const std::bad_alloc&) {
    // Keeps the larger block.
  }
}

template <class T>
void PodBuffer<T>::release() noexcept {
  freeBlock(data_, capacity_ * sizeof(T));
  data_ = nullptr;
  size_ = capacity_ = 0;
}

template class PodBuffer<char>;
template class PodBuffer<PackedField>;
template class PodBuffer<std::uint32_t>;

}  // namespace narvo::core::detail
