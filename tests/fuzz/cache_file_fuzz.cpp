// The cache file envelope: any file decodes (as a list file and as a map file) or throws
// FormatError; what decodes, written back in the cache's own format, decodes to the same.
#include <cstdint>
#include <string>

#include "app/core/cache/cache_file.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/core/errors/format_error.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::core;
using narvo::fuzz::check;

namespace {

// Writes decoded rows back as a list file. The head leaves the object open at the value of its
// data, so the ending closes both the array and the object. The rows pointer must be set, which
// the caller ensures by checking for list data first.
std::string listFile(const CacheFileContents& contents) {
  std::string out;
  appendCacheFileHead(out, contents.timestampMs, contents.schemaVersionValue, std::string("fuzz"));
  out += '[';
  RowJsonWriter writer;
  for (std::size_t i = 0; i < contents.rows->size(); ++i) {
    if (i) out += ',';
    writer.appendRow(out, (*contents.rows)[i]);
  }
  return out + "]}";
}

}  // namespace

// Runs the same bytes through two separate passes, so a refusal as a list does not stop the
// attempt as a map. An exception other than FormatError leaves the function and ends the run as a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = narvo::fuzz::scratchFolder();
  const auto input = folder / "input.json";
  const auto again = folder / "again.json";
  narvo::fuzz::writeBytes(input, narvo::fuzz::text(data, size));
  // Called outside the try blocks, so even a FormatError from the head reader would count as a
  // finding.
  const auto head = readCacheTimestamp(input);

  try {
    auto list = decodeCacheFile(input, CacheDataKind::list);
    check(list.has_value(), "an existing file is read");
    // An empty head result is accepted; only a timestamp that was found has to match the full
    // decode.
    if (head)
      check(list->timestamp == CacheFileContents::Member::integer && list->timestampMs == *head,
            "the head reader agrees with the full decode");
    // A file can decode without its data being a list, and then there are no rows to write back.
    if (list->data == CacheFileContents::Data::list) {
      const std::string written = listFile(*list);
      narvo::fuzz::writeBytes(again, written);
      auto back = decodeCacheFile(again, CacheDataKind::list);
      check(back && back->data == CacheFileContents::Data::list && back->timestamp == CacheFileContents::Member::integer &&
                back->timestampMs == list->timestampMs && back->rows->toEncodable() == list->rows->toEncodable(),
            "a list file survives the writer", written);
      check(readCacheTimestamp(again) == list->timestampMs, "the head holds the timestamp", written);
    }
  } catch (const FormatError&) {
  }

  try {
    auto map = decodeCacheFile(input, CacheDataKind::map);
    check(map.has_value(), "an existing file is read");
    if (map->data == CacheFileContents::Data::map) {
      MapCacheFileRequest request;
      request.path = again;
      request.timestampMs = map->timestampMs;
      request.data = map->map;
      writeMapCacheFile(request);
      auto back = decodeCacheFile(again, CacheDataKind::map);
      // The request sets no schema version, so the current one is expected whatever the input
      // held. The list pass instead hands on the input's own version.
      check(back && back->data == CacheFileContents::Data::map && back->map == map->map &&
                back->timestampMs == map->timestampMs && back->schemaVersionValue == kCacheSchemaVersion,
            "a map file survives the writer");
    }
  } catch (const FormatError&) {
  }
  return 0;
}
