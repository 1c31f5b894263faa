#pragma once
// One build of the JSON decoders' On-Demand half (json_kernel.hpp): its entry points. Private to
// app/core/catalogue.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/file_buffer.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/window_parser.hpp"
#include "app/core/platform/padded_bytes.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core::json_kernel {

// Every text below is `size` bytes readable up to `capacity` (simdjson's padding at least).
struct Kernel {
  std::string_view name;  // simdjson's name of the implementation
  // A JSON array of objects into rows (named by namer, when given).
  CatalogueRows (*rows)(const char* json, std::size_t size, std::size_t capacity, const RowNamer* namer);
  // The same for a big list, consuming it a window at a time; afterWindow runs after each.
  void (*rowsInWindows)(PaddedBytes& json, CatalogueRowsBuilder& builder,
                        const std::function<void(CatalogueRowsBuilder&)>& afterWindow);
  std::unique_ptr<WindowParser> (*windowParser)();
  // One window of whole elements between brackets of its own, with parser (from windowParser).
  CatalogueRows (*windowRows)(WindowParser& parser, const char* json, std::size_t size, std::size_t capacity,
                              const RowNamer* namer);
  // The single value of a one-element array.
  engine::EncodableValue (*valueInArray)(const char* json, std::size_t size, std::size_t capacity);
  // The value of a document whose root is an object or an array, read in place.
  engine::EncodableValue (*rootValue)(const char* json, std::size_t size, std::size_t capacity);
  std::vector<std::string> (*memberKeys)(const char* json, std::size_t size, std::size_t capacity,
                                         std::string_view member);
  // A cache file's object; file, when given, is the buffer json is in (its pages are handed
  // back as the list is read).
  CacheFileContents (*cacheFile)(const char* json, std::size_t size, std::size_t capacity, CacheDataKind kind,
                                 FileBuffer* file);
};

}  // namespace narvo::core::json_kernel
