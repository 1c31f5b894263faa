#pragma once
// JSON reading for catalogue lists and cache files (simdjson On-Demand underneath). Every
// function is synchronous and may run on any thread; the cache runs them on workers. Errors
// (malformed JSON, wrong shapes, unreadable files) throw FormatError or
// std::filesystem::filesystem_error.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/platform/padded_bytes.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

// A JSON array of objects (a server's stream list) into rows. Numbers that fit no int64
// become doubles (one that fits no double is an error); array and object values are checked
// whole and kept as their compact JSON text.
CatalogueRows parseCatalogueRows(std::string_view json);
// The same, read in place: the buffer's padding spares the padded copy of the text.
// With a namer, the rows are named as they are built (RowNamer).
CatalogueRows parseCatalogueRows(const PaddedBytes& json, const RowNamer* namer = nullptr);
// The same, consuming the buffer: a big list is cut into windows of a megabyte that the CPU
// workers decode at once (the calling thread takes its share), and each window's pages go back to
// the system once it is read, so the text and the rows are never both whole in memory. The
// rows come in several parts. The buffer is left in an unspecified state. Meant for a worker.
CatalogueRows parseCatalogueRows(PaddedBytes&& json);
// The same, handing the rows over in parts as they are decoded (a few megabytes of text each,
// in order; one part for a small list) instead of as one list, so that a caller can drop each
// part once it has used it. Parts handed over before a failure stay valid.
void parseCatalogueRowsInParts(PaddedBytes&& json, const std::function<void(CatalogueRows)>& part);
// The same, leaving the buffer as it was: a big list is cut into windows of a few megabytes at
// the separators simdjson's structural index shows, and the windows are decoded on the CPU
// workers at once (the calling thread takes its share), giving the rows in order, one part per
// window. One pass checks everything: the UTF-8, the strings and the grammar. Meant for a
// worker; a small list is decoded whole on the calling thread.
std::vector<CatalogueRows> parseCatalogueRowsInWindows(const PaddedBytes& json);
// The releasing form of the window decoder, for a list read once: the windows are decoded on the
// CPU workers at once, and as soon as a window and every one before it are decoded its rows go to
// `part` (in order, one call at a time, on whichever thread decoded it) and its text goes back to
// the system. A small list goes whole, in one part. On a failure it throws FormatError, the rows
// read well before it handed over; resumeAt is then where the text still held begins (the '['
// or the ',' before the first element not handed over), the buffer from there on as it was.
// With a namer, the rows are named as they are built (RowNamer).
void parseCatalogueRowsInWindows(PaddedBytes&& json, const std::function<void(CatalogueRows)>& part,
                                 std::size_t& resumeAt, const RowNamer* namer = nullptr);
// Any JSON value into a general value (for small documents).
engine::EncodableValue parseJsonValue(std::string_view json);
// The same for a text in a string of its own, read where it is when the string has room for
// simdjson's padding and the root is an object or an array (a reply body is never copied). A
// byte order mark before the text is passed over.
engine::EncodableValue parseJsonValueInPlace(const std::string& json);
// The keys of the object under `member` of the document's top-level object, in the order the
// text gives them (a general value's map keeps its keys sorted); empty when there is no such
// object. Malformed JSON throws FormatError.
std::vector<std::string> jsonMemberKeys(std::string_view json, std::string_view member);

// What a cache file's object holds, as far as the readers care.
struct CacheFileContents {
  enum class Member { absent, integer, other };
  enum class Data { absent, list, map, other };

  Member timestamp = Member::absent;
  std::int64_t timestampMs = 0;
  Member schemaVersion = Member::absent;
  std::int64_t schemaVersionValue = 0;
  Data data = Data::absent;
  std::shared_ptr<const CatalogueRows> rows;  // when data is list
  engine::EncodableMap map;                   // when data is map
};

enum class CacheDataKind { list, map };

// Reads and decodes a cache file whole: nullopt when it does not exist. "data" is decoded only
// in the expected shape (an array of objects for list, an object for map); any other "data" is
// reported as Data::other, checked but not decoded. Throws when the file is not one JSON object
// (every member is checked, read or not). Large files are released page by page as they are
// decoded, so a list never sits in memory twice.
std::optional<CacheFileContents> decodeCacheFile(const std::filesystem::path& file, CacheDataKind kind);

}  // namespace narvo::core
