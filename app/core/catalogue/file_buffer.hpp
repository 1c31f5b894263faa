#pragma once
// A cache file in memory for the JSON decoders. Private to app/core/catalogue.
#include <cstddef>
#include <filesystem>

namespace narvo::core::json_kernel {

// A whole file, readable with simdjson's padding after it: the file's own pages mapped in
// place (nothing copied, no fresh memory to clear), or, where a file cannot be mapped, its
// bytes read into anonymous memory. Pages already decoded can be handed back to the system
// while the rest is still being read. Cache files are replaced by renaming, never rewritten in
// place, so a mapped file does not change under the reader.
class FileBuffer {
 public:
  explicit FileBuffer(const std::filesystem::path& file);
  ~FileBuffer();
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return mapped_ - static_cast<std::size_t>(data_ - mapping_); }

  // Gives back whole pages that end more than a margin before position.
  void releaseBefore(const char* position);
  // For a mapped file, gives back the whole pages between begin and end; they come back from
  // the file when read again. Any thread; nothing for a file read into memory.
  void releaseBetween(const char* begin, const char* end);

 private:
  char* mapping_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
  std::size_t released_ = 0;
  bool mappedFile_ = false;
};

}  // namespace narvo::core::json_kernel
