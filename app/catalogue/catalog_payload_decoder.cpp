#include "app/catalogue/catalog_payload_decoder.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <unordered_set>

#include "app/catalogue/json_repair.hpp"
#include "app/catalogue/login_reply.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/cache/json_decoding.hpp"
#include "app/core/cache/json_encoding.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::catalogue {

using core::CatalogueRows;
using core::CatalogueRowsBuilder;
using core::FieldKind;
using core::FieldValue;
using core::FormatError;
using core::RowKey;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

RowsPtr share(CatalogueRows rows) { return std::make_shared<const CatalogueRows>(std::move(rows)); }

// Strict JSON of one candidate: a list of objects straight into rows (the landed simdjson
// decoder, the fast path), anything else as a value. nullopt on a format error.
std::optional<CatalogPayload> decodeStrict(std::string_view text) {
  std::string_view t = trimJsonText(text);
  if (!t.empty() && t.front() == '[') {
    try {
      return CatalogPayload{share(core::parseCatalogueRows(t)), {}};
    } catch (const FormatError&) {
      // Not JSON, or a list with something other than objects: told apart below.
    }
  }
  if (jsonErrorOffset(t)) return std::nullopt;
  try {
    return CatalogPayload{nullptr, core::parseJsonValue(t)};
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

std::optional<CatalogPayload> tryDecodeCandidate(std::string_view candidate) {
  auto payload = decodeStrict(candidate);
  if (!payload) return std::nullopt;
  if (!payload->isRows() && payload->value.is<std::string>()) {
    std::string_view inner = trimJsonText(payload->value.asString());
    if (!inner.empty() && (inner.front() == '{' || inner.front() == '[')) {
      // Copied first: the inner text lives in the value that is replaced.
      std::string text(inner);
      if (auto decoded = decodeStrict(text)) payload = std::move(decoded);
    }
  }
  if (!payload->isRows() && payload->value.isNull()) return std::nullopt;
  return payload;
}

// Saved objects into rows, through one strict parse of them as a list.
CatalogPayload rowsOfObjects(const std::vector<std::string>& objects) {
  std::size_t total = 2;
  for (const auto& o : objects) total += o.size() + 1;
  std::string list;
  list.reserve(total);
  list += '[';
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i) list += ',';
    list += objects[i];
  }
  list += ']';
  return CatalogPayload{share(core::parseCatalogueRows(list)), {}};
}

FormatError formatErrorAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return FormatError("Unexpected end of input (at offset " + std::to_string(offset) + ")");
  return FormatError("Unexpected character (at offset " + std::to_string(offset) + ")");
}

void appendField(CatalogueRowsBuilder& out, RowKey key, const FieldValue& v) {
  switch (v.kind()) {
    case FieldKind::absent:
    case FieldKind::null: out.addNull(key); break;
    case FieldKind::boolean: out.addBool(key, *v.asBool()); break;
    case FieldKind::integer: out.addInt(key, *v.asInt()); break;
    case FieldKind::real: out.addDouble(key, *v.asDouble()); break;
    case FieldKind::text: out.addText(key, *v.asText()); break;
    case FieldKind::json: out.addJson(key, v.json()); break;
  }
}

// The text form of a field as the catalogue compares ids: 12 -> "12", 1.5 -> "1.5", 12.0 -> "12.0".
// nullopt for absent and null.
std::optional<std::string_view> textForm(const FieldValue& v, std::string& storage) {
  switch (v.kind()) {
    case FieldKind::absent:
    case FieldKind::null: return std::nullopt;
    case FieldKind::text: return *v.asText();
    case FieldKind::integer: {
      char buf[24];
      auto end = std::to_chars(buf, buf + sizeof buf, *v.asInt()).ptr;
      storage.assign(buf, end);
      return storage;
    }
    case FieldKind::real:
      storage.clear();
      core::appendJsonDouble(storage, *v.asDouble());
      return storage;
    case FieldKind::boolean: return *v.asBool() ? "true" : "false";
    case FieldKind::json: return v.json();
  }
  return std::nullopt;
}

std::optional<std::string> valueText(const EncodableValue& v) {
  if (v.isNull()) return std::nullopt;
  if (v.is<std::string>()) return v.asString();
  if (v.is<std::int64_t>()) return std::to_string(v.asInt());
  if (v.is<double>()) {
    std::string out;
    core::appendJsonDouble(out, v.asDouble());
    return out;
  }
  if (v.is<bool>()) return std::string(v.asBool() ? "true" : "false");
  return core::encodeJson(v);
}

const EncodableList* firstListUnder(const EncodableMap& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = map.find(key);
    if (it != map.end() && it->second.is<EncodableList>()) return &it->second.asList();
  }
  return nullptr;
}

RowsPtr rowsOfList(const EncodableList& list) {
  for (const auto& item : list)
    if (!item.is<EncodableMap>()) throw FormatError("catalogue row is not an object");
  return share(CatalogueRows::fromEncodable(list));
}

struct DecodedList {
  std::optional<std::string> problem;
  RowsPtr rows;  // null: no usable list
};

// Worker jobs take their arguments by reference (the job owns them): a by-value parameter would
// copy a whole body.
DecodedList decodeList(const std::string& text, const std::string& label) {
  CatalogPayload payload = decodeCatalogPayload(text, label);
  if (auto problem = payloadLoginProblem(payload)) return {std::move(problem), nullptr};
  return {std::nullopt, payload.isRows() ? payload.rows : unwrapCatalogList(payload)};
}



// Resumes on a main-loop turn that starts after everything already posted.
core::Task<void> nextLoopTurn() {
  core::Completer<void> done;
  core::Task<void> task = done.task();
  core::postToMainLoop([done = std::move(done)]() mutable { done.complete(); });
  return task;
}

core::Task<void> flagProblem(CatalogProviderHooks* host, std::string accountId, std::string problem) {
  if (host && host->activeAccountId() == accountId) co_await host->markActiveAccountProblem(problem, std::nullopt);
}

RowsPtr buildSlices(const RowBuilder& rowBuilder, const RowsPtr& rows, std::size_t begin, std::size_t end,
                    const std::shared_ptr<const CategoryMap>& map) {
  std::optional<CatalogueRowsBuilder> out;
  for (std::size_t start = begin; start < end; start += kSliceRows) {
    RowBuilderInput input{rows, start, std::min(start + kSliceRows, end), std::nullopt, map};
    CatalogueRows slice = rowBuilder(input);
    if (!out) {
      out.emplace(std::move(slice));  // the first slice becomes the chunk: no copy
      continue;
    }
    for (std::size_t i = 0; i < slice.size(); ++i) out->appendRow(slice[i]);
  }
  return share(out ? std::move(*out).finish() : CatalogueRows());
}

}  // namespace

std::string decodeUtf8Lenient(std::string_view bytes) { return core::replaceMalformedUtf8(bytes); }

std::string decodeResponseBody(const XtreamResponse& response) { return decodeUtf8Lenient(response.body); }

CatalogPayload decodeCatalogPayload(std::string_view payload, std::string_view label) {
  std::string withoutBom;
  std::string_view cleaned = payload;
  if (payload.find(kBom) != std::string_view::npos) {
    withoutBom.reserve(payload.size());
    for (std::size_t at = 0;;) {
      std::size_t next = payload.find(kBom, at);
      withoutBom.append(payload.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
      if (next == std::string_view::npos) break;
      at = next + kBom.size();
    }
    cleaned = withoutBom;
  }
  cleaned = trimJsonText(cleaned);

  std::vector<std::string_view> candidates{cleaned};
  if (auto span = extractJsonSpan(cleaned); span && *span != cleaned) candidates.push_back(*span);
  const bool catalogue = startsWith(label, "catálogo");

  for (std::string_view candidate : candidates) {
    if (auto value = tryDecodeCandidate(candidate)) return std::move(*value);
    if (catalogue) {
      auto objects = recoverNumRecords(candidate);
      if (objects.size() >= 3) return rowsOfObjects(objects);
    }
    std::string sanitised = sanitiseJsonText(candidate);
    if (sanitised != candidate)
      if (auto value = tryDecodeCandidate(sanitised)) return std::move(*value);
  }
  if (catalogue) {
    for (std::string_view candidate : candidates) {
      auto objects = extractObjectsByBraces(candidate);
      if (objects.size() >= 3) return rowsOfObjects(objects);
    }
  }
  if (auto error = jsonErrorOffset(cleaned)) throw formatErrorAt(cleaned, *error);
  throw FormatError("Invalid JSON");
}

std::optional<EncodableList> extractCategoryRows(const CatalogPayload& payload) {
  if (payload.isRows()) return payload.rows->toEncodable();
  const EncodableValue& value = payload.value;
  if (value.is<EncodableList>()) return value.asList();
  if (!value.is<EncodableMap>()) return std::nullopt;
  const EncodableMap& map = value.asMap();
  if (auto* list = firstListUnder(map, {"data", "items", "results", "categories", "category_list", "list"}))
    return *list;
  if (map.empty()) return EncodableList{};
  EncodableList rows;
  for (const auto& [key, member] : map) {
    if (member.is<std::string>())
      rows.push_back(EncodableMap{{"category_id", key}, {"category_name", member.asString()}});
    else if (member.is<EncodableMap>())
      rows.push_back(member);
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

CategoryMap categoryNameMap(const EncodableList& rows) {
  CategoryMap out;
  for (const auto& row : rows) {
    if (!row.is<EncodableMap>()) throw FormatError("category row is not an object");
    const EncodableValue* id = row.find("category_id");
    if (!id) continue;
    auto idText = valueText(*id);
    if (!idText || idText->empty()) continue;
    const EncodableValue* name = row.find("category_name");
    out[*idText] = name ? valueText(*name).value_or(std::string(kSemCategoria)) : std::string(kSemCategoria);
  }
  return out;
}

std::vector<std::string> sortedCategoryNames(const CategoryMap& map) {
  std::set<std::string> names;
  for (const auto& [id, name] : map) names.insert(name);
  return {names.begin(), names.end()};
}

RowsPtr unwrapCatalogList(const CatalogPayload& payload) {
  if (payload.isRows()) return payload.rows;
  const EncodableValue& value = payload.value;
  if (value.is<EncodableList>()) return rowsOfList(value.asList());
  if (!value.is<EncodableMap>()) return nullptr;
  const EncodableMap& map = value.asMap();
  if (auto* list = firstListUnder(
          map, {"data", "items", "results", "movies", "series", "streams", "vod_streams", "channels", "list"}))
    return rowsOfList(*list);
  EncodableList members;
  members.reserve(map.size());
  for (const auto& [key, member] : map) {
    if (!member.is<EncodableMap>()) return nullptr;
    members.push_back(member);
  }
  return share(CatalogueRows::fromEncodable(members));
}

CatalogueRows attachCategoryNames(const CatalogueRows& rows, const CategoryMap& map, std::size_t begin,
                                  std::size_t end) {
  static const RowKey idKey = core::internRowKey("category_id");
  static const RowKey nameKey = core::internRowKey("category_name");
  end = std::min(end, rows.size());
  CatalogueRowsBuilder out;
  if (begin >= end) return std::move(out).finish();
  // Sized up front: a buffer grown step by step is copied at every step.
  std::size_t fields = 0, textBytes = 0, longestName = kSemCategoria.size();
  for (const auto& [id, name] : map) longestName = std::max(longestName, name.size());
  for (std::size_t i = begin; i < end; ++i) {
    CatalogueRows::Row row = rows[i];
    fields += row.fieldCount() + 1;
    for (std::size_t f = 0; f < row.fieldCount(); ++f) {
      FieldValue v = row.valueAt(f);
      if (v.kind() == FieldKind::text) textBytes += v.asText()->size();
      else if (v.kind() == FieldKind::json) textBytes += v.json().size();
    }
  }
  out.reserveRows(end - begin);
  out.reserveFields(fields);
  out.reserveText(textBytes + (end - begin) * longestName);
  std::string storage;
  for (std::size_t i = begin; i < end; ++i) {
    CatalogueRows::Row row = rows[i];
    std::string_view name = kSemCategoria;
    if (auto id = textForm(row.get(idKey), storage))
      if (auto it = map.find(*id); it != map.end()) name = it->second;
    out.beginRow();
    bool placed = false;
    for (std::size_t f = 0; f < row.fieldCount(); ++f) {
      RowKey key = row.keyAt(f);
      if (key == nameKey) {
        if (!placed) out.addText(nameKey, name);
        placed = true;
        continue;
      }
      appendField(out, key, row.valueAt(f));
    }
    if (!placed) out.addText(nameKey, name);
    out.endRow();
  }
  return std::move(out).finish();
}

CatalogueRows buildCatalogRows(const RowBuilderInput& input) {
  static const CategoryMap empty;
  const CategoryMap& map = input.categories ? *input.categories : empty;
  if (input.items) return attachCategoryNames(*input.items, map, input.begin, input.end);
  if (!input.body) return {};
  RowsPtr items;
  try {
    items = share(core::parseCatalogueRows(*input.body));
  } catch (const FormatError&) {
    EncodableValue value = core::parseJsonValue(*input.body);  // not JSON: this throws
    if (!value.is<EncodableList>()) return {};
    items = rowsOfList(value.asList());
  }
  return attachCategoryNames(*items, map);
}

std::vector<std::string> categoryNamesOfRows(const CatalogueRows& rows) {
  static const RowKey nameKey = core::internRowKey("category_name");
  std::set<std::string, std::less<>> names;
  std::string storage;
  std::size_t n = std::min(rows.size(), kCategoryNameRows);
  for (std::size_t i = 0; i < n; ++i) {
    auto name = textForm(rows[i].get(nameKey), storage);
    std::string_view text = name ? *name : kSemCategoria;
    if (names.find(text) == names.end()) names.emplace(text);
  }
  return {names.begin(), names.end()};
}

void setCategoryNames(CatalogProviderHooks& host, const CatalogueRows& rows, std::string kind) {
  if (rows.empty()) return;
  host.setCategoryNames(std::move(kind), categoryNamesOfRows(rows));
}

std::optional<std::string> payloadLoginProblem(const CatalogPayload& payload) {
  if (payload.isRows()) return std::nullopt;
  return accountStatusProblem(payload.value, std::chrono::system_clock::now());
}

core::Task<CategoryMap> parseCategoriesReply(std::string text, std::string label, std::string kind,
                                             std::string accountId, CatalogProviderHooks* host) {
  (void)kind;
  std::string fullLabel = "categorias de " + label;
  CatalogPayload payload;
  if (text.size() <= kMainLoopDecodeLimit) payload = decodeCatalogPayload(text, fullLabel);
  else payload = co_await core::runInBackground(decodeCatalogPayload, std::move(text), fullLabel);
  if (auto problem = payloadLoginProblem(payload)) {
    co_await flagProblem(host, accountId, *problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  auto rows = extractCategoryRows(payload);
  if (!rows) throw CatalogLoadException("Resposta inesperada ao carregar categorias de " + label + ".", true);
  co_return categoryNameMap(*rows);
}

core::Task<RowsPtr> parseRowsInSlices(RowBuilder rowBuilder, RowsPtr rows, std::size_t begin, std::size_t end,
                                      std::shared_ptr<const CategoryMap> map) {
  // One worker job per call: the slices never run on the main loop, so they need no pause
  // between them to let it draw.
  co_return co_await core::runInBackground(buildSlices, std::move(rowBuilder), std::move(rows), begin, end,
                                           std::move(map));
}

core::Task<void> forEachInChunks(std::function<std::size_t()> count, std::function<void(std::size_t)> action,
                                 std::size_t chunkSize) {
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  for (std::size_t start = 0; start < count(); start += chunkSize) {
    if (start > 0) co_await core::delay(std::chrono::milliseconds(1));
    std::size_t end = std::min(start + chunkSize, count());
    for (std::size_t i = start; i < end; ++i) action(i);
  }
}

core::Task<void> deliverRemainingChunks(RemainingChunks state) {
  try {
    // After the caller has taken the first rows.
    co_await nextLoopTurn();
    const std::size_t total = state.rows->size();
    for (std::size_t start = state.start; start < total; start += kChunkRows) {
      std::size_t end = std::min(start + kChunkRows, total);
      // The last job takes the list's last reference here, so the whole list is freed on the
      // worker rather than on the main loop.
      RowsPtr rows = end >= total ? std::move(state.rows) : state.rows;
      RowsPtr chunk = co_await parseRowsInSlices(state.rowBuilder, std::move(rows), start, end, state.map);
      state.onChunk(std::move(chunk), end >= total);
    }
  } catch (...) {
    if (state.onFailure) state.onFailure(std::current_exception());
  }
}

core::Task<CatalogParseResult> parseCatalogResponse(std::string text, FailureCallback onFailure, std::string label,
                                                    std::string kind, CategoryMap map, std::string accountId,
                                                    ChunkCallback onChunk, RowBuilder rowBuilder,
                                                    CatalogProviderHooks* host) {
  (void)kind;
  std::string fullLabel = "catálogo de " + label;
  DecodedList decoded;
  if (text.size() <= kMainLoopDecodeLimit) decoded = decodeList(text, fullLabel);
  else decoded = co_await core::runInBackground(decodeList, std::move(text), fullLabel);
  if (decoded.problem) {
    co_await flagProblem(host, accountId, *decoded.problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  if (!decoded.rows) throw CatalogLoadException("Resposta inesperada ao carregar " + label + ".", true);
  auto shared = std::make_shared<const CategoryMap>(std::move(map));
  const std::size_t total = decoded.rows->size();
  if (total > kFirstRows) {
    RowsPtr first = co_await parseRowsInSlices(rowBuilder, decoded.rows, 0, kFirstRows, shared);
    RemainingChunks rest{decoded.rows, shared, std::move(rowBuilder), std::move(onChunk), std::move(onFailure)};
    core::detach(deliverRemainingChunks(std::move(rest)), "parseCatalogResponse");
    co_return CatalogParseResult{std::move(first), false};
  }
  RowsPtr rows = co_await parseRowsInSlices(std::move(rowBuilder), decoded.rows, 0, total, shared);
  co_return CatalogParseResult{std::move(rows), true};
}

CatalogBodyOutput parseCatalogBody(const CatalogBodyInput& input) {
  std::string storage;
  std::string_view text = input.bytes;
  if (!core::isWellFormedUtf8(text)) {
    storage = decodeUtf8Lenient(text);
    text = storage;
  }
  CatalogPayload payload = decodeCatalogPayload(text, input.label);
  if (auto problem = payloadLoginProblem(payload)) return {nullptr, std::move(problem)};
  RowsPtr rows = payload.isRows() ? payload.rows : unwrapCatalogList(payload);
  if (!rows) return {};
  return {share(attachCategoryNames(*rows, input.map)), std::nullopt};
}

core::Task<CatalogParseResult> parseWholeCatalog(std::string bytes, std::string label, std::string kind,
                                                 CategoryMap map, std::string accountId, CatalogProviderHooks* host) {
  CatalogBodyInput input{std::move(bytes), std::move(map), "catálogo de " + label, std::move(kind)};
  CatalogBodyOutput output;
  if (input.bytes.size() <= kMainLoopDecodeLimit) output = parseCatalogBody(input);
  else output = co_await core::runInBackground(parseCatalogBody, std::move(input));
  if (output.problem) {
    co_await flagProblem(host, accountId, *output.problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  if (!output.rows) throw CatalogLoadException("Resposta inesperada ao carregar " + label + ".", true);
  co_return CatalogParseResult{std::move(output.rows), true};
}

}  // namespace narvo::catalogue
