/*
 * Turns the body of a catalogue or category reply into rows or a category map, reading strict JSON
 * first and falling back step by step to repair and salvage. Bodies up to kMainLoopDecodeLimit are
 * decoded in place and bigger ones on the workers; a big padded list is also streamed, its parts
 * going through a ListFeed to the delivery code while later windows are still being read. A reply
 * that turns out to be an account refusal is checked before its rows are used, flagged on the host
 * and thrown as a failure not worth retrying. Category names are attached either while rows are
 * built or through a named copy, both by the same text form of the id.
 */
#include "app/catalogue/catalog_payload_decoder.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <malloc.h>

#include "app/catalogue/catalogue_list_delivery.hpp"
#include "app/catalogue/catalog_load_exception.hpp"
#include "app/catalogue/catalogue_provider_hooks.hpp"
#include "app/catalogue/json_repair.hpp"
#include "app/catalogue/login_reply.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/format_error.hpp"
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
using detail::ListFeed;
using detail::ListParts;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

RowsPtr share(CatalogueRows rows) { return std::make_shared<const CatalogueRows>(std::move(rows)); }

// Strict JSON of one candidate: a list of objects straight into rows (the landed simdjson
// decoder, the fast path), anything else as a value. nullopt on a format error.
std::optional<CataloguePayload> decodeStrict(std::string_view text) {
  // The rows decoder gets the first try on anything opening with '['. A list such as [1,2] is
  // refused there, passes the syntax check below and comes back as a plain value, so a caller must
  // look at isRows() before using rows.
  std::string_view t = trimJsonText(text);
  if (!t.empty() && t.front() == '[') {
    try {
      return CataloguePayload{share(core::parseCatalogueRows(t)), {}};
    } catch (const FormatError&) {
      // Not JSON, or a list with something other than objects: told apart below.
    }
  }
  if (jsonErrorOffset(t)) return std::nullopt;
  try {
    return CataloguePayload{nullptr, core::parseJsonValue(t)};
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

// Also opens JSON that was sent as a string: "[{\"id\":1}]" in quotes decodes to a string first,
// then its text is decoded once more. One level only, and if the inner text does not decode the
// string itself stays the payload. A bare null counts as no result, so that decodeCatalogPayload
// goes on to its next way.
std::optional<CataloguePayload> tryDecodeCandidate(std::string_view candidate) {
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
CataloguePayload rowsOfObjects(const std::vector<std::string>& objects) {
  // Two brackets, then each object with one comma: objects of 5 and 7 bytes reserve 2 + 6 + 8 = 16
  // for a list of 15, so the text is never moved while it grows.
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
  return CataloguePayload{share(core::parseCatalogueRows(list)), {}};
}

// An offset at or past the end means the text stopped too early: "[1," has 3 bytes, and an error
// at offset 3 is reported as an unexpected end rather than a bad character.
FormatError formatErrorAt(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return FormatError("Unexpected end of input (at offset " + std::to_string(offset) + ")");
  return FormatError("Unexpected character (at offset " + std::to_string(offset) + ")");
}

// The kind is switched on before any value is dereferenced, since each accessor is read only for
// its own kind. An absent field is written as an explicit null.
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

// The text form of a field as the catalogue compares ids, the same as decodedValueText gives for
// the category replies' values: 12 -> "12", 1.5 -> "1.5", 12.0 -> "12". nullopt for absent and null.
std::optional<std::string_view> textForm(const FieldValue& v, std::string& storage) {
  // The result points either into the field itself (text) or into storage (numbers and JSON), so
  // it lasts only until storage is reused or the rows go. Callers look the id up at once and do
  // not keep the view.
  switch (v.kind()) {
    case FieldKind::absent:
    case FieldKind::null: return std::nullopt;
    case FieldKind::text: return *v.asText();
    case FieldKind::integer: {
      // The longest 64-bit integer takes 20 characters with its sign, so to_chars has room and its
      // error code needs no check.
      char buf[24];
      auto end = std::to_chars(buf, buf + sizeof buf, *v.asInt()).ptr;
      storage.assign(buf, end);
      return storage;
    }
    case FieldKind::real:
    case FieldKind::json:
      storage = *decodedValueText(v.toEncodable());
      return storage;
    case FieldKind::boolean: return *v.asBool() ? "true" : "false";
  }
  return std::nullopt;
}

// With is_transparent here and std::equal_to<> as the comparison, the id table can be searched by
// string_view without building a std::string for every row.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The rows named while they are decoded, by the rule of attachCategoryNames: names[0] is
// "Sem Categoria", the others the map's names by the text form of "category_id".
core::RowNamer categoryNamer(const CategoryMap& map) {
  core::RowNamer namer;
  namer.from = core::internRowKey("category_id");
  namer.to = core::internRowKey("category_name");
  namer.names.emplace_back(kSemCategoria);
  // Ids with the same name share one entry. The first name seen gets index 1, a different one
  // index 2, and a third id carrying the first name gets 1 again; index 0 stays the fallback. The
  // keys are views into map, which outlives this local table.
  std::map<std::string_view, std::size_t> indexOfName;
  auto ids = std::make_shared<std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>>();
  for (const auto& [id, name] : map) {
    auto [at, added] = indexOfName.try_emplace(name, namer.names.size());
    if (added) namer.names.push_back(name);
    ids->emplace(id, at->second);
  }
  // The lambda owns the id table through the shared pointer, so the namer does not depend on map
  // once built. Null, absent and unknown ids all give 0, the fallback name.
  namer.nameOf = [ids](const FieldValue& id) -> std::size_t {
    std::string storage;
    auto text = textForm(id, storage);
    if (!text) return 0;
    auto it = ids->find(*text);
    return it == ids->end() ? 0 : it->second;
  };
  return namer;
}

// The order of keys is their priority, and a key whose value is not a list is passed over:
// {"data": {}, "items": [...]} gives the items. The pointer leads into map and must not outlive
// it.
const EncodableList* firstListUnder(const EncodableMap& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = map.find(key);
    if (it != map.end() && it->second.is<EncodableList>()) return &it->second.asList();
  }
  return nullptr;
}

// One item that is not an object fails the whole list instead of being skipped. An empty list
// gives empty rows, not null, which callers read as "no usable list".
RowsPtr rowsOfList(const EncodableList& list) {
  for (const auto& item : list)
    if (!item.is<EncodableMap>()) throw FormatError("catalogue row is not an object");
  return share(CatalogueRows::fromEncodable(list));
}

// Three outcomes: problem set for an account refusal, rows set for a list (possibly an empty one),
// neither for valid JSON that holds no list. Text that cannot be decoded is no outcome here but a
// thrown FormatError.
struct DecodedList {
  std::optional<std::string> problem;
  std::optional<ListParts> rows;  // none: no usable list
};

// Worker jobs take their arguments by reference (the job owns them): a by-value parameter would
// copy a whole body.
DecodedList decodeList(std::string_view text, const std::string& label) {
  CataloguePayload payload = decodeCatalogPayload(text, label);
  // Checked before unwrapping, because an object whose members are all objects would otherwise be
  // taken for a list of rows.
  if (auto problem = payloadLoginProblem(payload)) return {std::move(problem), std::nullopt};
  RowsPtr rows = payload.isRows() ? payload.rows : unwrapCatalogList(payload);
  if (!rows) return {};
  return {std::nullopt, ListParts({std::move(rows)})};
}

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

using PartSink = std::function<void(RowsPtr)>;

// The ways of a body the strict read refused: the tolerant decoder for bad UTF-8 or malformed
// JSON, and for strict JSON the row decoder's own refusal (an item that is not an object).
DecodedList decodeRefusedBytes(std::shared_ptr<core::PaddedBytes>& bytes, const std::string& label) {
  std::string_view text = bytes->view();
  std::size_t first = 0;
  while (first < text.size() && isJsonBlank(text[first])) ++first;
  if (!core::isWellFormedUtf8(text)) return decodeList(decodeUtf8Lenient(text), label);
  // Only a list that is valid JSON gets past this line, so a refusal by the parse in parts below
  // concerns the shape of its items and not the syntax. The tolerant decoder takes everything
  // else, including a blank body.
  if (first == text.size() || text[first] != '[' || jsonErrorOffset(text)) return decodeList(text, label);
  std::vector<RowsPtr> parts;
  core::parseCatalogueRowsInParts(std::move(*bytes), [&](CatalogueRows part) { parts.push_back(share(std::move(part))); });
  bytes.reset();
  return {std::nullopt, ListParts(std::move(parts))};
}

// A list is first read strictly, window by window on several workers, with simdjson's own
// checks as the only validation, each window's text given back once it and those before it are
// read; their rows go to `sink` as they come (without one, into the result). When the read
// fails, the text not yet given back takes the ways of decodeRefusedBytes: the whole body when
// the failure came first, else the rest of the list, whose rows then follow the ones read (and
// when nothing of the rest can be saved, the rows read are the list).
// With a map, every row comes named (attachCategoryNames): the strict read names them as it
// builds them, the other ways through a named copy.
DecodedList decodeListBytes(std::shared_ptr<core::PaddedBytes>& bytes, const std::string& label,
                            const PartSink& sink = nullptr, const CategoryMap* map = nullptr) {
  std::optional<core::RowNamer> namer;
  if (map) namer = categoryNamer(*map);
  // For the fallback ways only: the strict read already names rows through namer, and naming those
  // again would copy them for nothing.
  auto named = [&](DecodedList list) {
    if (map && list.rows)
      for (auto& part : list.rows->parts) part = share(attachCategoryNames(*part, *map));
    return list;
  };
  std::string_view text = bytes->view();
  std::size_t first = 0;
  while (first < text.size() && isJsonBlank(text[first])) ++first;
  if (first == text.size() || text[first] != '[') return named(decodeRefusedBytes(bytes, label));
  ListParts read;
  // Counts the windows given out, whether to sink or into read. It decides what a later failure
  // means: at zero the whole body can be decoded afresh, above zero those rows are already out and
  // only the rest may be read, or they would appear twice.
  std::size_t handed = 0;
  auto give = [&](CatalogueRows rows) {
    ++handed;
    if (sink) sink(share(std::move(rows)));
    else read.append(share(std::move(rows)));
  };
  std::size_t resumeAt = 0;
  try {
    core::parseCatalogueRowsInWindows(std::move(*bytes), give, resumeAt, namer ? &*namer : nullptr);
    bytes.reset();  // the rows are all there: the body goes before they are named
    // A list without rows still gets one empty part when the result is returned. With a sink
    // nothing is pushed, and the engaged but empty rows tell the caller that there was a list.
    if (!sink && read.parts.empty()) read.append(share(CatalogueRows()));
    return {std::nullopt, std::move(read)};
  } catch (const FormatError&) {
    // Nothing was handed over, so the fallback starts from the whole body and its own FormatError
    // goes on to the caller. Further down, the same error is swallowed to keep the rows already
    // read.
    if (handed == 0) return named(decodeRefusedBytes(bytes, label));
  }
  // The rest of the list, from the separator (or the ']') where the text still held begins.
  std::string_view rest = bytes->view().substr(text[resumeAt] == ']' ? resumeAt : resumeAt + 1);
  // The rest is made a list of its own by putting a '[' in front. If reading stopped at the comma
  // in [{A},{B} the tail becomes [{B}; if it stopped at the ']' the tail becomes [] and adds no
  // rows.
  auto tail = std::make_shared<core::PaddedBytes>();
  tail->reserve(rest.size() + 1);
  tail->append("[");
  tail->append(rest);
  // The old body goes only now, after the copy, because rest is a view into it.
  bytes.reset();
  DecodedList more;
  try {
    more = decodeRefusedBytes(tail, label);
  } catch (const FormatError&) {
    more = {};
  }
  more = named(std::move(more));
  // A login problem found in the tail is ignored, as rows were already read. With a sink, read
  // holds just the tail's rows here, the earlier ones having gone out, so the caller must still
  // pass on what is returned.
  if (!more.problem && more.rows)
    for (auto& part : more.rows->parts) read.append(std::move(part));
  return {std::nullopt, std::move(read)};
}

// The account may have been switched while the reply was loading, so the mark is set only if the
// one that asked is still active. The strings are taken by value because the coroutine has to own
// them across the co_await.
core::Task<void> flagProblem(CatalogueProviderHooks* host, std::string accountId, std::string problem) {
  if (host && host->activeAccountId() == accountId) co_await host->markActiveAccountProblem(problem, std::nullopt);
}

}  // namespace

std::string decodeUtf8Lenient(std::string_view bytes) { return core::replaceMalformedUtf8(bytes); }

std::string decodeResponseBody(const XtreamResponse& response) { return decodeUtf8Lenient(response.bodyText()); }

CataloguePayload decodeCatalogPayload(std::string_view payload, std::string_view label) {
  std::string withoutBom;
  std::string_view cleaned = payload;
  // Byte order marks are cut out wherever they stand, not just at the front, and the text is
  // copied only when there is one. withoutBom is declared outside this block because cleaned, and
  // later the candidates, are views into it.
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

  // The whole text is tried before the JSON span found inside it, so text around the JSON costs a
  // second round only when the first one fails.
  std::vector<std::string_view> candidates{cleaned};
  if (auto span = extractJsonSpan(cleaned); span && *span != cleaned) candidates.push_back(*span);
  // The label is more than wording: the prefix "catálogo" turns on the salvage of single objects.
  // Category replies are labelled "categorias de ..." and do without it, so changing either label
  // changes how broken replies are decoded.
  const bool catalogue = startsWith(label, "catálogo");

  for (std::string_view candidate : candidates) {
    if (auto value = tryDecodeCandidate(candidate)) return std::move(*value);
    if (catalogue) {
      auto objects = recoverNumRecords(candidate);
      // Fewer than three saved objects do not count as a catalogue; the candidate then goes on to
      // the sanitised retry.
      if (objects.size() >= 3) return rowsOfObjects(objects);
    }
    std::string sanitised = sanitiseJsonText(candidate);
    // Decoding is repeated only if sanitising changed something, as the same text would fail the
    // same way.
    if (sanitised != candidate)
      if (auto value = tryDecodeCandidate(sanitised)) return std::move(*value);
  }
  if (catalogue) {
    // The brace scan comes after every candidate has had the other ways, so text that sanitising
    // can repair whole is never cut down to the objects found by braces.
    for (std::string_view candidate : candidates) {
      auto objects = extractObjectsByBraces(candidate);
      if (objects.size() >= 3) return rowsOfObjects(objects);
    }
  }
  if (auto error = jsonErrorOffset(cleaned)) throw formatErrorAt(cleaned, *error);
  // Reached when the cleaned text is valid JSON that was still refused, for example a bare null,
  // so there is no offset to report.
  throw FormatError("Invalid JSON");
}

std::optional<EncodableList> extractCategoryRows(const CataloguePayload& payload) {
  if (payload.isRows()) return payload.rows->toEncodable();
  const EncodableValue& value = payload.value;
  if (value.is<EncodableList>()) return value.asList();
  if (!value.is<EncodableMap>()) return std::nullopt;
  const EncodableMap& map = value.asMap();
  if (auto* list = firstListUnder(map, {"data", "items", "results", "categories", "category_list", "list"}))
    return *list;
  // An empty object means an account without categories and gives an empty list, while an object
  // with members but no usable one gives nullopt and ends as an unexpected reply.
  if (map.empty()) return EncodableList{};
  EncodableList rows;
  for (const auto& [key, member] : map) {
    // A plain id-to-name object is spelled out as rows: {"5": "Filmes"} becomes category_id "5"
    // with category_name "Filmes". A member that is itself an object is taken as the row, its key
    // dropped; other members are skipped.
    if (member.is<std::string>())
      rows.push_back(EncodableMap{{"category_id", key}, {"category_name", member.asString()}});
    else if (member.is<EncodableMap>())
      rows.push_back(member);
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

// Ids are compared as text, so 12 and "12" are one category and the later row wins. Rows with a
// missing, null or empty id are skipped, a missing or null name becomes the fallback name, and a
// row that is not an object throws.
CategoryMap categoryNameMap(const EncodableList& rows) {
  CategoryMap out;
  for (const auto& row : rows) {
    if (!row.is<EncodableMap>()) throw FormatError("category row is not an object");
    const EncodableValue* id = row.find("category_id");
    if (!id) continue;
    auto idText = decodedValueText(*id);
    if (!idText || idText->empty()) continue;
    const EncodableValue* name = row.find("category_name");
    out[*idText] = name ? decodedValueText(*name).value_or(std::string(kSemCategoria)) : std::string(kSemCategoria);
  }
  return out;
}

// The set both sorts by byte value and merges categories that share a name.
std::vector<std::string> sortedCategoryNames(const CategoryMap& map) {
  std::set<std::string> names;
  for (const auto& [id, name] : map) names.insert(name);
  return {names.begin(), names.end()};
}

RowsPtr unwrapCatalogList(const CataloguePayload& payload) {
  if (payload.isRows()) return payload.rows;
  const EncodableValue& value = payload.value;
  if (value.is<EncodableList>()) return rowsOfList(value.asList());
  if (!value.is<EncodableMap>()) return nullptr;
  const EncodableMap& map = value.asMap();
  if (auto* list = firstListUnder(
          map, {"data", "items", "results", "movies", "series", "streams", "vod_streams", "channels", "list"}))
    return rowsOfList(*list);
  // Without a known list key, the object itself may be the list, keyed by id or number. One member
  // that is not an object rules that out and gives null; an empty object gives an empty list.
  EncodableList members;
  members.reserve(map.size());
  for (const auto& [key, member] : map) {
    if (!member.is<EncodableMap>()) return nullptr;
    members.push_back(member);
  }
  return share(CatalogueRows::fromEncodable(members));
}

namespace {

struct NamedSize {
  std::size_t rows = 0, fields = 0, textBytes = 0;
};

// What rows [begin, end) take once named, so the buffers are sized up front: a buffer grown
// step by step is copied at every step.
void addNamedSize(NamedSize& size, const CatalogueRows& rows, const CategoryMap& map, std::size_t begin, std::size_t end) {
  // Every row is charged the longest name instead of its own, which saves the id lookups at the
  // price of some spare room. A row of 5 fields counts as 6, whether or not it already has a
  // category_name.
  std::size_t longestName = kSemCategoria.size();
  for (const auto& [id, name] : map) longestName = std::max(longestName, name.size());
  size.rows += end - begin;
  size.textBytes += (end - begin) * longestName;
  for (std::size_t i = begin; i < end; ++i) {
    CatalogueRows::Row row = rows[i];
    size.fields += row.fieldCount() + 1;
    for (std::size_t f = 0; f < row.fieldCount(); ++f) {
      FieldValue v = row.valueAt(f);
      if (v.kind() == FieldKind::text) size.textBytes += v.asText()->size();
      else if (v.kind() == FieldKind::json) size.textBytes += v.json().size();
    }
  }
}

void reserveNamed(CatalogueRowsBuilder& out, const NamedSize& size) {
  out.reserveRows(size.rows);
  out.reserveFields(size.fields);
  out.reserveText(size.textBytes);
}

void appendNamedRows(CatalogueRowsBuilder& out, const CatalogueRows& rows, const CategoryMap& map, std::size_t begin,
                     std::size_t end) {
  // Interned once, on the first call, so rows are matched by key handle and not by comparing names
  // field by field.
  static const RowKey idKey = core::internRowKey("category_id");
  static const RowKey nameKey = core::internRowKey("category_name");
  std::string storage;
  for (std::size_t i = begin; i < end; ++i) {
    CatalogueRows::Row row = rows[i];
    std::string_view name = kSemCategoria;
    if (auto id = textForm(row.get(idKey), storage))
      if (auto it = map.find(*id); it != map.end()) name = it->second;
    out.beginRow();
    // An existing category_name is replaced where it stands and repeats of it are dropped; without
    // one the name goes last. With 12 mapped to "Drama", {"category_id": 12, "name": "X"} gains
    // category_name "Drama" at the end, so each row leaves with exactly one.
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
}

}  // namespace

CatalogueRows attachCategoryNames(const CatalogueRows& rows, const CategoryMap& map, std::size_t begin,
                                  std::size_t end) {
  // Clamped so that a caller may pass an end beyond the list, as the last chunk may; a begin at or
  // past it gives empty rows. The source rows stay untouched, the result being a copy.
  end = std::min(end, rows.size());
  CatalogueRowsBuilder out;
  if (begin >= end) return std::move(out).finish();
  NamedSize size;
  addNamedSize(size, rows, map, begin, end);
  reserveNamed(out, size);
  appendNamedRows(out, rows, map, begin, end);
  return std::move(out).finish();
}

CatalogueRows buildCatalogRows(const RowBuilderInput& input) {
  // Static, because map is a reference that has to stay valid when no categories were given.
  static const CategoryMap empty;
  const CategoryMap& map = input.categories ? *input.categories : empty;
  // Decoded items win over a raw body, and begin and end apply to them alone: a body is named from
  // first row to last.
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
  // Only the first kCategoryNameRows rows are looked at, so a category that first appears later in
  // the list is not in the result.
  std::size_t n = std::min(rows.size(), kCategoryNameRows);
  for (std::size_t i = 0; i < n; ++i) {
    auto name = textForm(rows[i].get(nameKey), storage);
    std::string_view text = name ? *name : kSemCategoria;
    // Looking up by view first avoids building a string for each row that repeats a known name.
    if (names.find(text) == names.end()) names.emplace(text);
  }
  return {names.begin(), names.end()};
}

void setCategoryNames(CatalogueProviderHooks& host, const CatalogueRows& rows, std::string kind) {
  // Empty rows leave the host's names as they were instead of clearing them.
  if (rows.empty()) return;
  host.setCategoryNames(std::move(kind), categoryNamesOfRows(rows));
}

std::optional<std::string> payloadLoginProblem(const CataloguePayload& payload) {
  // Decoded rows are a list of objects and so not an account reply; only a plain value is
  // examined, against the time of the call.
  if (payload.isRows()) return std::nullopt;
  return accountStatusProblem(payload.value, std::chrono::system_clock::now());
}

core::Task<CategoryMap> parseCategoriesReply(std::string text, std::string label, std::string kind,
                                             std::string accountId, CatalogueProviderHooks* host) {
  (void)kind;
  std::string fullLabel = "categorias de " + label;
  CataloguePayload payload;
  // A short text is decoded here at once, cheaper than a trip to a worker; a longer one would hold
  // up the main loop.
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
  ListParts list({std::move(rows)});
  co_return co_await buildChunk(std::move(rowBuilder), std::move(list), begin, end, std::move(map));
}

core::Task<void> forEachInChunks(std::function<std::size_t()> count, std::function<void(std::size_t)> action,
                                 std::size_t chunkSize) {
  // A chunk size of 0 would never advance start, so it counts as 1.
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  for (std::size_t start = 0; start < count(); start += chunkSize) {
    // The pause between chunks lets the loop do other work: 250 items in chunks of 100 run as
    // 0-99, 100-199 and 200-249 with two pauses. As count() is asked again afterwards, a list that
    // shrank meanwhile just ends the run.
    if (start > 0) co_await core::delay(std::chrono::milliseconds(1));
    std::size_t end = std::min(start + chunkSize, count());
    for (std::size_t i = start; i < end; ++i) action(i);
  }
}

core::Task<void> deliverRemainingChunks(RemainingChunks state) {
  // Parts are used when there are any; otherwise rows becomes the single part, so deliverChunks
  // has one form to deal with.
  ListParts list(state.parts.empty() ? std::vector<RowsPtr>{std::move(state.rows)} : std::move(state.parts));
  return deliverChunks(std::move(list), std::move(state.map), std::move(state.rowBuilder), std::move(state.onChunk),
                       std::move(state.onFailure), state.start);
}

namespace {

// The common way for both body types when the list is delivered from a finished decode: decode,
// turn a refusal or a missing list into an exception, then hand the rows to deliverList. decode
// takes the body by reference, so the worker path moves it in without a copy.
template <class Body, class Decode>
core::Task<CatalogParseResult> parseListReply(Body body, std::size_t size, Decode decode, FailureCallback onFailure,
                                              std::string label, CategoryMap map, std::string accountId,
                                              ChunkCallback onChunk, RowBuilder rowBuilder, CatalogueProviderHooks* host) {
  std::string fullLabel = "catálogo de " + label;
  DecodedList decoded;
  if (size <= kMainLoopDecodeLimit) decoded = decode(body, fullLabel);
  else decoded = co_await core::runInBackground(decode, std::move(body), std::move(fullLabel));
  if (decoded.problem) {
    co_await flagProblem(host, accountId, *decoded.problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  if (!decoded.rows) throw CatalogLoadException("Resposta inesperada ao carregar " + label + ".", true);
  co_return co_await detail::deliverList(std::move(*decoded.rows), std::move(map), std::move(onChunk), std::move(rowBuilder),
                                 std::move(onFailure));
}

DecodedList decodeListText(const std::string& text, const std::string& label) { return decodeList(text, label); }
// Needed as a function of two parameters: default arguments are lost when a function is passed as
// a value, so decodeListBytes itself could not be called this way.
DecodedList decodeWholeBytes(std::shared_ptr<core::PaddedBytes>& bytes, const std::string& label) {
  return decodeListBytes(bytes, label);
}

// Recognises only buildCatalogRows stored directly as a function. A lambda that calls it is not
// matched and takes the ordinary way through the row builder.
bool isCatalogueRowsBuilder(const RowBuilder& builder) {
  using Plain = CatalogueRows (*)(const RowBuilderInput&);
  const Plain* plain = builder.target<Plain>();
  return plain && *plain == &buildCatalogRows;
}

// How a decoding that handed over no rows ended, through the feed.
struct LoginProblem {
  // Thrown on the worker, carried by the feed as an exception_ptr and caught by type in
  // parseStreamedList; it never leaves this file's streaming path.
  std::string problem;
};
struct NoList {};

// Worker: the body decoded into the feed, its parts as they are read.
// With a map, the parts come named.
void decodeIntoFeed(const std::shared_ptr<ListFeed>& feed, std::shared_ptr<core::PaddedBytes> bytes,
                    const std::string& label, const CategoryMap* map) {
  // Once a part is out, the list has begun for its reader, so the two special endings below apply
  // only while nothing was handed over.
  bool handed = false;
  try {
    DecodedList decoded = decodeListBytes(
        bytes, label,
        [&](RowsPtr part) {
          handed = true;
          ListFeed::push(feed, std::move(part));
        },
        map);
    if (!handed && decoded.problem) throw LoginProblem{*decoded.problem};
    if (!handed && !decoded.rows) throw NoList{};
    // What did not go through the sink follows here: the rows of a refused body, or of the tail
    // after a failed window. They come after the pushed parts and so keep the list's order.
    if (decoded.rows)
      for (auto& part : decoded.rows->parts) ListFeed::push(feed, std::move(part));
    bytes.reset();  // here, not on the main loop
    ListFeed::finish(feed);
  } catch (...) {
    bytes.reset();
    // Every failure ends the feed too; without it the reader in ListFeed::take would go on
    // waiting.
    ListFeed::finish(feed, std::current_exception());
  }
}

// A big body: decoded on the workers while the first rows, then the chunks, are handed over as
// the windows are read.
core::Task<CatalogParseResult> parseStreamedList(std::shared_ptr<core::PaddedBytes> bytes, FailureCallback onFailure,
                                                 std::string label, CategoryMap map, std::string accountId,
                                                 ChunkCallback onChunk, RowBuilder rowBuilder,
                                                 CatalogueProviderHooks* host) {
  auto feed = std::make_shared<ListFeed>();
  // The catalogue's own builder only names the rows: the decoder does that as it builds them, and
  // the chunks then share the decoded rows (no row builder below).
  std::shared_ptr<const CategoryMap> naming;
  if (isCatalogueRowsBuilder(rowBuilder)) {
    // A copy, since map itself moves into the delivery below while the worker is still naming
    // rows. The job shares ownership, so the raw pointer it passes on stays valid until it is
    // done.
    naming = std::make_shared<const CategoryMap>(map);
    rowBuilder = nullptr;
  }
  core::WorkerPool::cpu().submit([feed, naming, bytes = std::move(bytes), fullLabel = "catálogo de " + label]() mutable {
    decodeIntoFeed(feed, std::move(bytes), fullLabel, naming.get());
  });
  // The outcome is noted in the handlers and acted on after them, because co_await is not allowed
  // inside a catch block. Other exceptions, a FormatError among them, pass straight to the caller.
  std::optional<std::string> problem;
  bool noList = false;
  try {
    co_return co_await detail::deliverStreamedList(std::move(feed), std::move(map), std::move(onChunk),
                                                   std::move(rowBuilder), std::move(onFailure));
  } catch (const LoginProblem& e) {
    problem = e.problem;
  } catch (const NoList&) {
    noList = true;
  }
  if (problem) {
    co_await flagProblem(host, accountId, *problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  (void)noList;
  throw CatalogLoadException("Resposta inesperada ao carregar " + label + ".", true);
}

}  // namespace

core::Task<CatalogParseResult> parseCatalogResponse(std::string text, FailureCallback onFailure, std::string label,
                                                    std::string kind, CategoryMap map, std::string accountId,
                                                    ChunkCallback onChunk, RowBuilder rowBuilder,
                                                    CatalogueProviderHooks* host) {
  (void)kind;
  // Taken before the move: the order in which arguments are evaluated is not fixed, so size()
  // inside the call could see an emptied string.
  const std::size_t size = text.size();
  return parseListReply(std::move(text), size, decodeListText, std::move(onFailure), std::move(label), std::move(map),
                        std::move(accountId), std::move(onChunk), std::move(rowBuilder), host);
}

core::Task<CatalogParseResult> parseCatalogResponse(std::shared_ptr<core::PaddedBytes> bytes, FailureCallback onFailure,
                                                    std::string label, std::string kind, CategoryMap map,
                                                    std::string accountId, ChunkCallback onChunk, RowBuilder rowBuilder,
                                                    CatalogueProviderHooks* host) {
  (void)kind;
  // A null body is treated as an empty one, so the code below can dereference it.
  if (!bytes) bytes = std::make_shared<core::PaddedBytes>();
  const std::size_t size = bytes->size();
  // Only padded bytes over the limit are streamed; the text overload above waits for the whole
  // decode, whatever its size.
  if (size > kMainLoopDecodeLimit)
    return parseStreamedList(std::move(bytes), std::move(onFailure), std::move(label), std::move(map),
                             std::move(accountId), std::move(onChunk), std::move(rowBuilder), host);
  return parseListReply(std::move(bytes), size, decodeWholeBytes, std::move(onFailure), std::move(label), std::move(map),
                        std::move(accountId), std::move(onChunk), std::move(rowBuilder), host);
}

CatalogBodyOutput parseCatalogBody(const CatalogBodyInput& input) {
  if (input.padded) {
    // A local pointer, because decodeListBytes resets the one it is given. The buffer behind it is
    // handed over all the same, so input.padded is not to be read again after this call.
    std::shared_ptr<core::PaddedBytes> bytes = input.padded;
    DecodedList decoded = decodeListBytes(bytes, input.label, nullptr, &input.map);
    if (decoded.problem) return {nullptr, std::move(decoded.problem)};
    if (!decoded.rows) return {};
    // The parts were named during decoding, the map having been passed along, so they only need
    // joining.
    return {share(CatalogueRows::joined(decoded.rows->parts)), std::nullopt};
  }
  // Declared outside the branch because text may become a view into it and is used until the
  // decode is done.
  std::string storage;
  std::string_view text = input.bytes;
  if (!core::isWellFormedUtf8(text)) {
    storage = decodeUtf8Lenient(text);
    text = storage;
  }
  CataloguePayload payload = decodeCatalogPayload(text, input.label);
  if (auto problem = payloadLoginProblem(payload)) return {nullptr, std::move(problem)};
  RowsPtr rows = payload.isRows() ? payload.rows : unwrapCatalogList(payload);
  if (!rows) return {};
  return {share(attachCategoryNames(*rows, input.map)), std::nullopt};
}

namespace {

core::Task<CatalogParseResult> parseWholeInput(CatalogBodyInput input, std::string label, std::string accountId,
                                               CatalogueProviderHooks* host) {
  // Read before input moves to the worker; the padded body counts when there is one, else the
  // plain bytes.
  const std::size_t size = input.padded ? input.padded->size() : input.bytes.size();
  CatalogBodyOutput output;
  if (size <= kMainLoopDecodeLimit) output = parseCatalogBody(input);
  else output = co_await core::runInBackground(parseCatalogBody, std::move(input));
  if (output.problem) {
    co_await flagProblem(host, accountId, *output.problem);
    throw CatalogLoadException("Conta inválida ao carregar " + label + ".", false);
  }
  if (!output.rows) throw CatalogLoadException("Resposta inesperada ao carregar " + label + ".", true);
  // Marked complete, as no chunks follow: all rows are in this one result.
  co_return CatalogParseResult{std::move(output.rows), true};
}

}  // namespace

core::Task<CatalogParseResult> parseWholeCatalog(std::string bytes, std::string label, std::string kind,
                                                 CategoryMap map, std::string accountId, CatalogueProviderHooks* host) {
  CatalogBodyInput input{std::move(bytes), std::move(map), "catálogo de " + label, std::move(kind)};
  return parseWholeInput(std::move(input), std::move(label), std::move(accountId), host);
}

core::Task<CatalogParseResult> parseWholeCatalog(std::shared_ptr<core::PaddedBytes> bytes, std::string label,
                                                 std::string kind, CategoryMap map, std::string accountId,
                                                 CatalogueProviderHooks* host) {
  if (!bytes) bytes = std::make_shared<core::PaddedBytes>();
  // The text member stays empty; the non-null padded pointer is what sends parseCatalogBody down
  // its bytes branch.
  CatalogBodyInput input{{}, std::move(map), "catálogo de " + label, std::move(kind), std::move(bytes)};
  return parseWholeInput(std::move(input), std::move(label), std::move(accountId), host);
}

}  // namespace narvo::catalogue
