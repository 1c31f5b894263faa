#pragma once
// The growable buffers a catalogue list keeps its text and fields in.
#include <cstddef>
#include <type_traits>

namespace narvo::core::detail {

// A growable array of trivially copyable T (large_block.hpp): large buffers grow by remapping
// pages instead of copying them, so building a list never holds two copies of it.
template <class T>
class PodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuffer() = default;
  PodBuffer(PodBuffer&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  PodBuffer& operator=(PodBuffer&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.data_ = nullptr;
      o.size_ = o.capacity_ = 0;
    }
    return *this;
  }
  PodBuffer(const PodBuffer&) = delete;
  PodBuffer& operator=(const PodBuffer&) = delete;
  ~PodBuffer() { release(); }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  void reserve(std::size_t n);
  // Room for n more elements; returns where they go (commit them with grow).
  T* prepare(std::size_t n) {
    if (capacity_ - size_ < n) reserve(size_ + (n > size_ / 2 ? n : size_ / 2) + 16);
    return data_ + size_;
  }
  void grow(std::size_t n) noexcept { size_ += n; }
  void push(const T& v) {
    *prepare(1) = v;
    ++size_;
  }
  void truncate(std::size_t n) noexcept {
    if (n < size_) size_ = n;
  }
  void shrinkToFit();

 private:
  void release() noexcept;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace narvo::core::detail
