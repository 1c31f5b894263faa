#pragma once
// Category and list replies of Xtream-style servers into catalogue rows. Replies are often not
// clean JSON (a BOM, HTML around the JSON, the JSON serialised again as a string, raw line
// breaks in names, trailing commas, a list cut in the middle, the list wrapped in an object):
// decodeCatalogPayload tries the clean parse first and the repairs of json_repair.hpp only when
// it fails. Lists travel as compact rows (core::CatalogueRows) shared between threads, never as
// a tree of values.
//
// Threads: the plain functions are synchronous and run on any thread. The Task functions run
// on the main loop and move large work (bodies over 30,000 bytes, every slice of a long list)
// to the CPU worker pool; the host's methods are called on the main loop only. Failures are
// CatalogLoadException (catalog_load_exception.hpp); the host is CatalogueProviderHooks
// (catalogue_provider_hooks.hpp).
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/xtream_http_client.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/task.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

class CatalogueProviderHooks;

// Category id text -> category name.
using CategoryMap = std::map<std::string, std::string, std::less<>>;

inline constexpr std::string_view kSemCategoria = "Sem Categoria";
// Bodies up to this size are decoded on the main loop.
inline constexpr std::size_t kMainLoopDecodeLimit = 30000;
inline constexpr std::size_t kFirstRows = 1000;     // usable at once
inline constexpr std::size_t kChunkRows = 1000;     // the rest, chunk by chunk
inline constexpr std::size_t kSliceRows = 500;      // one call of the row builder
inline constexpr std::size_t kCategoryNameRows = 5000;

// Malformed UTF-8 sequences become U+FFFD (one per byte).
std::string decodeUtf8Lenient(std::string_view bytes);
// The text of a reply's body, wherever it is (decodeUtf8Lenient; the bytes are always read as UTF-8).
std::string decodeResponseBody(const XtreamResponse& response);

// The tolerant decoder. A label that starts with "catálogo" (list replies) also switches on the
// record recovery. Throws core::FormatError (the error of the cleaned payload) when nothing
// can be saved, and "Invalid JSON" for the JSON null.
CataloguePayload decodeCatalogPayload(std::string_view payload, std::string_view label);

// A category reply's rows: a list as it is; an object's first list under "data", "items",
// "results", "categories", "category_list", "list"; else its members as rows (a text member
// k: v becomes {"category_id": k, "category_name": v}, an object member itself). nullopt for
// anything else (and for an object none of whose members qualifies).
std::optional<engine::EncodableList> extractCategoryRows(const CataloguePayload& payload);
// id -> name ("Sem Categoria" when the name is missing or null); rows without an id are skipped,
// a later id wins. Throws core::FormatError for an element that is not an object.
CategoryMap categoryNameMap(const engine::EncodableList& rows);
// The distinct names in byte order.
std::vector<std::string> sortedCategoryNames(const CategoryMap& map);

// A list reply's rows: the list itself; an object's first list under "data", "items",
// "results", "movies", "series", "streams", "vod_streams", "channels", "list", else its member
// values when all are objects (none: an empty list). Null for anything else. Throws
// core::FormatError when the list found holds something that is not an object.
RowsPtr unwrapCatalogList(const CataloguePayload& payload);

// Copies of rows [begin, end) with "category_name" set from the map by the text form of
// "category_id" ("Sem Categoria" without an id or a name for it), replacing what the server
// sent in its place.
core::CatalogueRows attachCategoryNames(const core::CatalogueRows& rows, const CategoryMap& map,
                                        std::size_t begin = 0, std::size_t end = SIZE_MAX);

// The input of a row builder: the rows items[begin, end), or, without items, the JSON text body.
struct RowBuilderInput {
  RowsPtr items;
  std::size_t begin = 0;
  std::size_t end = SIZE_MAX;
  std::optional<std::string> body;
  std::shared_ptr<const CategoryMap> categories;
};
// Runs on a worker thread: it must only read its input.
using RowBuilder = std::function<core::CatalogueRows(const RowBuilderInput&)>;
// The builder of movies and series: attachCategoryNames of the items, or of the body decoded
// strictly; no list gives no rows. Throws core::FormatError for an element that is not an object.
core::CatalogueRows buildCatalogRows(const RowBuilderInput& input);

// The category names of a list: the distinct "category_name" texts of its first 5000 rows only
// ("Sem Categoria" when missing), sorted by byte order.
std::vector<std::string> categoryNamesOfRows(const core::CatalogueRows& rows);
// Hands categoryNamesOfRows to the host; nothing at all for an empty list.
void setCategoryNames(CatalogueProviderHooks& host, const core::CatalogueRows& rows, std::string kind);

struct CatalogParseResult {
  RowsPtr rows;
  bool complete = true;  // false: more rows follow through the chunk callback
};

using ChunkCallback = std::function<void(RowsPtr chunk, bool isLast)>;
using FailureCallback = std::function<void(std::exception_ptr error)>;

// A category reply into its map. Fails with CatalogLoadException: "Conta inválida ao carregar
// <label>." (not retryable) after flagging the account for a login problem, "Resposta
// inesperada ao carregar categorias de <label>." (retryable) without rows; and with the
// decoder's FormatError.
core::Task<CategoryMap> parseCategoriesReply(std::string text, std::string label, std::string kind,
                                             std::string accountId, CatalogueProviderHooks* host);

// A list reply. More than 1000 rows: the first 1000 now (complete false), the rest through
// onChunk in chunks of 1000 (the last one marked), or onFailure once when building a chunk
// fails. Fails as parseCategoriesReply does ("Resposta inesperada ao carregar <label>.").
core::Task<CatalogParseResult> parseCatalogResponse(std::string text, FailureCallback onFailure, std::string label,
                                                    std::string kind, CategoryMap map, std::string accountId,
                                                    ChunkCallback onChunk, RowBuilder rowBuilder,
                                                    CatalogueProviderHooks* host);
// The same on a body as getCatalogBody hands it over (XtreamResponse::bytes), which it consumes:
// a clean list is decoded in place, a few megabytes at a time, and the pages of text already
// decoded, like the decoded rows already built into chunks, go back to the system as it goes.
core::Task<CatalogParseResult> parseCatalogResponse(std::shared_ptr<core::PaddedBytes> bytes, FailureCallback onFailure,
                                                    std::string label, std::string kind, CategoryMap map,
                                                    std::string accountId, ChunkCallback onChunk, RowBuilder rowBuilder,
                                                    CatalogueProviderHooks* host);

// Rows [begin, end) through the row builder in slices of 500, on the worker pool.
core::Task<RowsPtr> parseRowsInSlices(RowBuilder rowBuilder, RowsPtr rows, std::size_t begin, std::size_t end,
                                      std::shared_ptr<const CategoryMap> map);

// action(i) for every index below count, chunk by chunk, with a 1 ms pause before every chunk
// but the first so the loop keeps drawing. count is read again before every chunk.
core::Task<void> forEachInChunks(std::function<std::size_t()> count, std::function<void(std::size_t)> action,
                                 std::size_t chunkSize = 500);

struct RemainingChunks {
  RowsPtr rows;
  std::shared_ptr<const CategoryMap> map;
  RowBuilder rowBuilder;
  ChunkCallback onChunk;
  FailureCallback onFailure;
  std::size_t start = kFirstRows;
  // Instead of rows: the list in consecutive parts, each dropped once its rows are delivered.
  std::vector<RowsPtr> parts;
};
// Rows from state.start on, chunk by chunk, to the chunk callback; a failure goes to the failure
// callback and stops the delivery.
core::Task<void> deliverRemainingChunks(RemainingChunks state);

// One whole list body (the live list), decoded in one go.
struct CatalogBodyInput {
  std::string bytes;
  CategoryMap map;
  std::string label;
  std::string kind;
  // Instead of bytes: a body as getCatalogBody hands it over, consumed by the decoding.
  std::shared_ptr<core::PaddedBytes> padded;
};
struct CatalogBodyOutput {
  RowsPtr rows;                        // null: no usable list
  std::optional<std::string> problem;  // a login problem
};
CatalogBodyOutput parseCatalogBody(const CatalogBodyInput& input);
// parseCatalogBody on the worker pool above 30,000 bytes, then the failures of
// parseCatalogResponse; the result is always complete.
core::Task<CatalogParseResult> parseWholeCatalog(std::string bytes, std::string label, std::string kind,
                                                 CategoryMap map, std::string accountId, CatalogueProviderHooks* host);
core::Task<CatalogParseResult> parseWholeCatalog(std::shared_ptr<core::PaddedBytes> bytes, std::string label,
                                                 std::string kind, CategoryMap map, std::string accountId,
                                                 CatalogueProviderHooks* host);

// The login problem a decoded reply reports ("Expired", "Banned", "Auth Failed", ...), or nullopt.
std::optional<std::string> payloadLoginProblem(const CataloguePayload& payload);

}  // namespace narvo::catalogue
