#pragma once
// The On-Demand half of the JSON decoders, built once per x86-64 level simdjson has (icelake,
// haswell, westmere, and the generic build), each in a namespace of its own, and chosen at run
// time by the implementation simdjson itself picks for this CPU. simdjson's On-Demand reader is
// header code: built for generic x86-64 it runs on simdjson's scalar "fallback" kernel, whatever
// the CPU can do. Private to app/core/cache; json_decoding.hpp is the interface.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/cache/catalogue_rows.hpp"
#include "app/core/cache/json_decoding.hpp"
#include "app/core/platform/padded_bytes.hpp"
#include "engine/encodable_value.hpp"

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

// The windows a big list is consumed in (Kernel::rowsInWindows) are about this long.
inline constexpr std::size_t kRowsWindow = 4 << 20;

// A parser one thread keeps from one window of a list to the next (its buffers are sized once).
class WindowParser {
 public:
  virtual ~WindowParser() = default;
};

// Every text below is `size` bytes readable up to `capacity` (simdjson's padding at least).
struct Kernel {
  std::string_view name;  // simdjson's name of the implementation
  // A JSON array of objects into rows.
  CatalogueRows (*rows)(const char* json, std::size_t size, std::size_t capacity);
  // The same for a big list, consuming it a window at a time; afterWindow runs after each.
  void (*rowsInWindows)(PaddedBytes& json, CatalogueRowsBuilder& builder,
                        const std::function<void(CatalogueRowsBuilder&)>& afterWindow);
  std::unique_ptr<WindowParser> (*windowParser)();
  // One window of whole elements between brackets of its own, with parser (from windowParser).
  CatalogueRows (*windowRows)(WindowParser& parser, const char* json, std::size_t size, std::size_t capacity);
  // The single value of a one-element array.
  engine::EncodableValue (*valueInArray)(const char* json, std::size_t size, std::size_t capacity);
  std::vector<std::string> (*memberKeys)(const char* json, std::size_t size, std::size_t capacity,
                                         std::string_view member);
  // A cache file's object; file, when given, is the buffer json is in (its pages are handed
  // back as the list is read).
  CacheFileContents (*cacheFile)(const char* json, std::size_t size, std::size_t capacity, CacheDataKind kind,
                                 FileBuffer* file);
};

// The kernel of the implementation simdjson has chosen (SIMDJSON_FORCE_IMPLEMENTATION
// included), or the best one built that this CPU runs.
const Kernel& active();
// Those built into this program, the most capable first.
std::vector<const Kernel*> built();
// Whether this CPU runs kernel k.
bool runsHere(const Kernel& k);

}  // namespace narvo::core::json_kernel
