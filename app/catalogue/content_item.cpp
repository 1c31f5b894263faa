/*
 * Reads one raw catalogue row as a typed item and holds the text rules that turn raw names into
 * names to show. A ContentItem is a table and a slot in it; a getter reads the row on first use
 * and keeps the result in that slot's derived fields, marked by a bit in done. When the table is
 * precomputed, the id, search texts and display category come from its own data. The getters are
 * const but write this shared state without a lock, so items over one table belong on one thread.
 * The rating, year and date rules also serve bare rows.
 */
#include "app/catalogue/content_item.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "app/catalogue/content_item_fields.hpp"
#include "app/catalogue/derived_fields.hpp"
#include "app/catalogue/item_keys.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/sources/m3u_functions.hpp"
#include "app/sources/picture_urls.hpp"
#include "app/core/platform/ascii.hpp"

namespace narvo::catalogue {

namespace {

using sources::whiteSpaceEndingAt;
using sources::whiteSpaceLengthAt;

std::size_t itemSkipSpaces(std::string_view text, std::size_t at) noexcept {
  while (at < text.size()) {
    const std::size_t n = whiteSpaceLengthAt(text, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

std::size_t itemSkipSpacesBack(std::string_view text, std::size_t end) noexcept {
  while (end > 0) {
    const std::size_t n = whiteSpaceEndingAt(text.substr(0, end));
    if (n == 0) break;
    end -= n;
  }
  return end;
}

bool itemIsOneOf(char c, std::string_view set) noexcept { return set.find(c) != std::string_view::npos; }

// End of "\s*[\[\(|]\s*[A-Za-z]{2,4}\s*[\]\)|]\s*[-:]?\s*" at the start of text, or 0.
std::size_t bracketTagEnd(std::string_view text) noexcept {
  // For "[PT] - Duna" this returns 7: bracket, two letters, bracket, blank, dash, blank. The two
  // marks need not match, so "(PT|" passes too.
  std::size_t i = itemSkipSpaces(text, 0);
  if (i >= text.size() || !itemIsOneOf(text[i], "[(|")) return 0;
  i = itemSkipSpaces(text, i + 1);
  const std::size_t letters = i;
  while (i < text.size() && isAsciiLetter(text[i])) ++i;
  // A tag has two to four letters, so "[2024]" and "[LEGENDADO]" stay in the name.
  if (i - letters < 2 || i - letters > 4) return 0;
  i = itemSkipSpaces(text, i);
  if (i >= text.size() || !itemIsOneOf(text[i], "])|")) return 0;
  i = itemSkipSpaces(text, i + 1);
  if (i < text.size() && (text[i] == '-' || text[i] == ':')) i = itemSkipSpaces(text, i + 1);
  return i;
}

// End of "[A-Z]{2,3}\s*[-:|]\s+" at the start of text, or 0.
std::size_t languagePrefixEnd(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') ++i;
  if (i < 2 || i > 3) return 0;
  i = itemSkipSpaces(text, i);
  if (i >= text.size() || !itemIsOneOf(text[i], "-:|")) return 0;
  const std::size_t afterSeparator = i + 1;
  i = itemSkipSpaces(text, afterSeparator);
  // White space after the separator is required: "PT - Duna" gives 5, but "AB-CD" gives 0 and
  // stays whole.
  return i == afterSeparator ? 0 : i;
}

// Runs of two or more white-space characters become one blank.
std::string collapseSpaceRuns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = whiteSpaceLengthAt(text, i);
    if (n == 0) {
      out += text[i++];
      continue;
    }
    const std::size_t end = itemSkipSpaces(text, i + n);
    // A lone white-space character is copied byte for byte; only a run is replaced.
    if (end == i + n) out.append(text.substr(i, n));
    else out += ' ';
    i = end;
  }
  return out;
}

std::optional<double> itemParseReal(std::string_view text) {
  text = trimM3uText(text);
  // from_chars takes no leading plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number, so "7.5/10" gives none; from_chars also reads nan, which is
  // refused, while an infinity passes and is left to the caller's clamp.
  if (error != std::errc() || end != text.data() + text.size() || std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> itemParseWhole(std::string_view text) { return parseWholeNumber(trimM3uText(text)); }

// One bit of DerivedFields::done for each cached field. Two fields on one bit would make the
// second getter return a member never computed.
enum ItemField : std::uint32_t {
  kItemId = 1u << 0, kItemKey = 1u << 1, kItemProgress = 1u << 2, kItemName = 1u << 3, kItemDisplay = 1u << 4, kItemSearch = 1u << 5,
  kItemCompact = 1u << 6, kItemPoster = 1u << 7, kItemBackdrop = 1u << 8, kItemCategoryId = 1u << 9, kItemCategory = 1u << 10,
  kItemCategoryDisplay = 1u << 11, kItemRating = 1u << 12, kItemYear = 1u << 13, kItemAdded = 1u << 14, kItemNumber = 1u << 15,
  kItemEpg = 1u << 16,
};

}  // namespace

std::string_view trimM3uText(std::string_view text) noexcept { return sources::trimM3u(text); }

// ---- free functions ---------------------------------------------------------------------------

std::optional<TitleYear> findTitleYearSuffix(std::string_view text) noexcept {
  // Read backwards from the end: in "Dune (2021)" the bracket closes at 10, the digits start at 6
  // and the bracket opens at 5, so the result is 2021 with start 5.
  std::size_t end = itemSkipSpacesBack(text, text.size());
  if (end == 0 || (text[end - 1] != ')' && text[end - 1] != ']')) return std::nullopt;
  end = itemSkipSpacesBack(text, end - 1);
  if (end < 4) return std::nullopt;
  const std::string_view digits = text.substr(end - 4, 4);
  for (char c : digits)
    if (!isAsciiDigit(c)) return std::nullopt;
  // Only 1900 to 2099 count, so a name ending in "(1080)" keeps it.
  if (!digits.starts_with("19") && !digits.starts_with("20")) return std::nullopt;
  const std::size_t open = itemSkipSpacesBack(text, end - 4);
  if (open == 0 || (text[open - 1] != '(' && text[open - 1] != '[')) return std::nullopt;
  int year = 0;
  std::from_chars(digits.data(), digits.data() + 4, year);
  return TitleYear{year, open - 1};
}

std::string cleanDisplayName(std::string_view text) {
  const std::string_view trimmed = trimM3uText(text);
  std::string_view s = trimmed;
  // The order matters, since each rule looks at the start or end of what the one before left:
  // "[BR] PT - Duna  2 (2024)" loses the tag, the code and the year, and its double blank is
  // closed to give "Duna 2".
  s.remove_prefix(bracketTagEnd(s));
  s.remove_prefix(languagePrefixEnd(s));
  if (auto year = findTitleYearSuffix(s)) s = s.substr(0, year->start);
  std::string out(trimM3uText(collapseSpaceRuns(s)));
  // A name that is nothing but a year, such as "(2024)", would end up empty, so the trimmed text
  // is kept.
  if (out.empty()) return std::string(trimmed);
  return out;
}

// Counts the characters of cleanDisplayName's result without building it in the common case. The
// tests for plain must cover each change that function can make; one that is too strict costs only
// the slow path.
std::size_t displayNameLength(std::string_view text) {
  // The common name: nothing to trim, no tag, no language code, no year, no blank runs.
  bool plain = !text.empty() && whiteSpaceLengthAt(text, 0) == 0 && whiteSpaceEndingAt(text) == 0 &&
               !itemIsOneOf(text[0], "[(|") && languagePrefixEnd(text) == 0 && !findTitleYearSuffix(text);
  for (std::size_t i = 0; plain && i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only a control byte, a blank or a multi-byte lead can start white space.
    const std::size_t n = c > 0x20 && c < 0xC2 ? 0 : whiteSpaceLengthAt(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    if (i + n < text.size() && whiteSpaceLengthAt(text, i + n) != 0) plain = false;
    i += n;
  }
  // The cleaned string is a temporary that lives until characterCount has returned.
  return characterCount(plain ? text : std::string_view(cleanDisplayName(text)));
}

std::size_t kindPrefixEnd(std::string_view text, bool withChannelsAndColon) noexcept {
  // The last two words are tried only with the flag, so the position in this list decides who uses
  // a word. Entries are lower case because the text is folded before the comparison.
  static constexpr std::string_view kAll[] = {"filmes", "séries", "series", "programas de tv", "canais", "movies"};
  const std::size_t alternatives = withChannelsAndColon ? 6 : 4;
  for (std::size_t a = 0; a < alternatives; ++a) {
    const std::string_view word = kAll[a];
    std::size_t i = 0, k = 0;
    while (k < word.size() && i < text.size()) {
      // asciiLower folds ASCII alone, so both bytes of the accented letter are compared here and
      // stepped over together.
      if (word[k] == '\xC3') {  // é: also É
        if (i + 1 >= text.size() || text[i] != '\xC3' || (text[i + 1] != '\xA9' && text[i + 1] != '\x89')) break;
        i += 2;
        k += 2;
        continue;
      }
      if (core::asciiLower(text[i]) != word[k]) break;
      ++i;
      ++k;
    }
    if (k < word.size()) continue;
    i = itemSkipSpaces(text, i);
    // Without a separator the word is part of the name: "Filmes de Drama" is not cut, while
    // "Filmes | Drama" gives 9.
    if (i >= text.size() || !itemIsOneOf(text[i], withChannelsAndColon ? "-|:" : "-|")) continue;
    return itemSkipSpaces(text, i + 1);
  }
  return 0;
}

std::string cleanCategoryName(std::string_view text) {
  const std::string_view trimmed = trimM3uText(text);
  std::string_view s = trimmed;
  s.remove_prefix(kindPrefixEnd(s, true));
  // Leading marks: white space, "|", "-", ":", "•" and "·".
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::size_t n = whiteSpaceLengthAt(s, i)) i += n;
    else if (itemIsOneOf(s[i], "|-:")) ++i;
    else if (s.substr(i).starts_with("\xE2\x80\xA2") ) i += 3;
    else if (s.substr(i).starts_with("\xC2\xB7")) i += 2;
    else break;
  }
  std::string out(trimM3uText(s.substr(i)));
  // A name of prefix and marks alone, such as "Filmes |", falls back to the trimmed text.
  if (out.empty()) return std::string(trimmed);
  return out;
}

// No value means absent or null; an empty text field comes back as an empty string, so callers can
// tell the two apart.
std::optional<std::string> fieldText(const core::FieldValue& value) {
  switch (value.kind()) {
    case core::FieldKind::absent:
    case core::FieldKind::null: return std::nullopt;
    case core::FieldKind::boolean: return std::string(*value.asBool() ? "true" : "false");
    case core::FieldKind::integer: return std::to_string(*value.asInt());
    case core::FieldKind::real: {
      const double d = *value.asDouble();
      // A whole real prints like an integer, 12.0 as 12, so within the bound an id has one text
      // whichever number type carries it. The bound also keeps the cast within int64.
      if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
        return std::to_string(static_cast<std::int64_t>(d));
      char buffer[32];
      const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
      return error == std::errc() ? std::string(buffer, end) : std::string();
    }
    case core::FieldKind::text: return std::string(*value.asText());
    case core::FieldKind::json: return std::string(value.json());
  }
  return std::nullopt;
}

std::optional<std::string> firstNonEmptyText(const std::vector<core::FieldValue>& values) {
  for (const auto& value : values) {
    auto text = fieldText(value);
    if (!text) continue;
    const std::string_view t = trimM3uText(*text);
    if (!t.empty() && t != "null") return std::string(t);
  }
  return std::nullopt;
}

// ---- row fields ---------------------------------------------------------------------------------

void appendRowText(std::string& out, const core::FieldValue& value) {
  if (auto text = value.asText()) {
    out.append(*text);
  } else if (auto whole = value.asInt()) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *whole);
    out.append(buffer, end);
  } else if (auto text = fieldText(value)) {
    out.append(*text);
  }
}

core::FieldValue rowIdValue(const core::CatalogueRows::Row& row, TipoDeItem kind) {
  return row.get(kind == TipoDeItem::serie ? itemKeys().seriesId : itemKeys().streamId);
}

core::FieldValue rowNameValue(const core::CatalogueRows::Row& row) {
  core::FieldValue value = row.get(itemKeys().name);
  if (value.isAbsent() || value.isNull()) value = row.get(itemKeys().title);
  return value;
}

// ---- ContentItem --------------------------------------------------------------------------------

ContentItem::ContentItem(TipoDeItem kind, RowsPtr rows, std::size_t row) {
  if (!rows || row >= rows->size()) throw std::out_of_range("ContentItem: no such row");
  table_ = detail::TableRef(new detail::ItemTable(kind, std::move(rows), static_cast<std::uint32_t>(row), 1));
}

detail::DerivedFields& ContentItem::derived() const {
  // The list is sized once for the whole table and each slot is filled on first use. Fields sit
  // behind a pointer, so references and views handed out by the getters stay put as other slots
  // fill.
  if (table_->derived.empty()) table_->derived.resize(table_->count);
  auto& slot = table_->derived[slot_];
  if (!slot) slot = std::make_unique<detail::DerivedFields>();
  return *slot;
}

// Expands to the rest of a getter, return included, so nothing after it in its block runs. The bit
// is set after the assignment: if compute throws, the field stays undone and the next call tries
// again.
#define NARVO_ITEM_FIELD(flag, member, compute) \
  detail::DerivedFields& d = derived();         \
  if (!(d.done & (flag))) {                     \
    d.member = compute;                         \
    d.done |= (flag);                           \
  }                                             \
  return d.member;

std::string_view ContentItem::id() const {
  if (table_->precomputed()) {
    if (!table_->numericIdAt(slot_)) {
      detail::ItemTable::IdDigits unused;
      return table_->idAt(slot_, unused);
    }
    detail::ItemTable::IdDigits room;
    // A numeric id may be a view into room, which dies with this call, so it is copied into the
    // cache before a view is returned.
    NARVO_ITEM_FIELD(kItemId, id, std::string(table_->idAt(slot_, room)))
  }
  NARVO_ITEM_FIELD(kItemId, id, fieldText(rowIdValue(raw(), kind())).value_or(""))
}

// Id 42 gives movie_42 for a filme, series_42 for a serie and plain 42 otherwise, which keeps a
// film and a series with the same id apart.
std::string_view ContentItem::key() const {
  NARVO_ITEM_FIELD(kItemKey, key,
                   kind() == TipoDeItem::filme   ? "movie_" + std::string(id())
                   : kind() == TipoDeItem::serie ? "series_" + std::string(id())
                                                 : std::string(id()))
}

// Unlike key(), a serie keeps its bare id here.
std::string_view ContentItem::progressId() const {
  NARVO_ITEM_FIELD(kItemProgress, progressId, kind() == TipoDeItem::filme ? "movie_" + std::string(id()) : std::string(id()))
}

std::string_view ContentItem::name() const {
  NARVO_ITEM_FIELD(kItemName, name, fieldText(rowNameValue(raw())).value_or(""))
}

std::string_view ContentItem::displayName() const { NARVO_ITEM_FIELD(kItemDisplay, displayName, cleanDisplayName(name())) }

std::string_view ContentItem::searchName() const {
  if (table_->precomputed()) return table_->searchNameAt(slot_);
  NARVO_ITEM_FIELD(kItemSearch, searchName, normalizeSearchText(name()))
}

std::string_view ContentItem::compactSearchName() const {
  if (table_->precomputed()) return table_->compactAt(slot_);
  NARVO_ITEM_FIELD(kItemCompact, compact, compactName(searchName()))
}

const std::optional<std::string>& ContentItem::posterUrl() const {
  const auto row = raw();
  const ItemKeys& k = itemKeys();
  // The order of the list is the order of preference, as the first usable address wins.
  NARVO_ITEM_FIELD(kItemPoster, posterUrl,
                   sources::firstUsableImageUrl(engine::EncodableValue(engine::EncodableList{
                       row.get(k.streamIcon).toEncodable(), row.get(k.cover).toEncodable(),
                       row.get(k.movieImage).toEncodable(), row.get(k.coverBig).toEncodable()})))
}

namespace {
std::optional<std::string> backdropOf(const core::FieldValue& value) {
  if (value.kind() == core::FieldKind::json) {
    engine::EncodableValue decoded;
    // JSON that cannot be decoded means no backdrop rather than a failed getter.
    try {
      decoded = value.toEncodable();
    } catch (const std::exception&) {
      return std::nullopt;
    }
    const auto* list = std::get_if<engine::EncodableList>(&decoded);
    if (!list || list->empty()) return std::nullopt;
    auto first = decodedValueText((*list)[0]);
    if (!first || first->empty()) return std::nullopt;
    return sources::firstUsableImageUrl(engine::EncodableValue(*first));
  }
  if (auto text = value.asText(); text && !text->empty())
    return sources::firstUsableImageUrl(engine::EncodableValue(std::string(*text)));
  return std::nullopt;
}
}  // namespace

const std::optional<std::string>& ContentItem::backdropUrl() const {
  NARVO_ITEM_FIELD(kItemBackdrop, backdropUrl, backdropOf(raw().get(itemKeys().backdropPath)))
}

const std::optional<std::string>& ContentItem::categoryId() const {
  NARVO_ITEM_FIELD(kItemCategoryId, categoryId, fieldText(raw().get(itemKeys().categoryId)))
}

std::string_view ContentItem::categoryName() const {
  NARVO_ITEM_FIELD(kItemCategory, categoryName, fieldText(raw().get(itemKeys().categoryName)).value_or(""))
}

std::string_view ContentItem::categoryDisplayName() const {
  if (table_->precomputed()) return table_->categories[table_->categoryAt(slot_)];
  NARVO_ITEM_FIELD(kItemCategoryDisplay, categoryDisplayName,
                   cleanCategoryName(categoryName().empty() ? kSemCategoria : categoryName()))
}

namespace {
std::optional<double> ratingOf(const core::CatalogueRows::Row& row) {
  const ItemKeys& k = itemKeys();
  std::string text = fieldText(row.get(k.rating)).value_or("");
  // A decimal comma becomes a point, so "7,5" reads as 7.5.
  std::replace(text.begin(), text.end(), ',', '.');
  if (auto r = itemParseReal(text); r && *r > 0) return std::clamp(*r, 0.0, 10.0);
  // Reached when rating is missing, unreadable or not above zero; the second field is doubled, so
  // 4.2 becomes 8.4.
  if (auto r = itemParseReal(fieldText(row.get(k.rating5)).value_or("")); r && *r > 0) return std::clamp(*r * 2, 0.0, 10.0);
  return std::nullopt;
}

std::optional<int> yearOf(const core::CatalogueRows::Row& row, std::string_view name) {
  const ItemKeys& k = itemKeys();
  if (auto y = itemParseWhole(fieldText(row.get(k.year)).value_or("")); y && *y > 1900 && *y <= INT32_MAX)
    return static_cast<int>(*y);
  for (core::RowKey key : {k.releaseDate, k.release_date, k.releasedate}) {
    auto text = fieldText(row.get(key));
    if (!text) continue;
    // The first four characters (UTF-16 units in the original rule; a year is ASCII anyway).
    if (characterCount(*text) >= 4) {
      if (auto y = parseWholeNumber(std::string_view(*text).substr(0, 4)); y && *y > 1900) return static_cast<int>(*y);
    }
    // Only the first date field present is tried; if it gives no year the search moves on to the
    // name.
    break;
  }
  if (auto y = findTitleYearSuffix(name)) return y->year;
  return std::nullopt;
}

std::optional<AddedAt> addedOf(const core::CatalogueRows::Row& row) {
  const ItemKeys& k = itemKeys();
  core::FieldValue value = row.get(k.added);
  if (value.isAbsent() || value.isNull()) value = row.get(k.lastModified);
  auto seconds = itemParseWhole(fieldText(value).value_or(""));
  // Past ±8.64e15 ms a date cannot be held: such a value gives none.
  if (!seconds || *seconds <= 0 || *seconds > 8'640'000'000'000) return std::nullopt;
  // Seconds become milliseconds; the bound above also keeps the product within int64: 8.64e12
  // times 1000 is 8.64e15.
  return AddedAt(std::chrono::milliseconds(*seconds * 1000));
}
}  // namespace

std::optional<double> ratingOfRow(const core::CatalogueRows::Row& row) { return ratingOf(row); }
std::optional<int> yearOfRow(const core::CatalogueRows::Row& row) {
  // The raw name goes in, because cleaning would have removed the year suffix yearOf looks for.
  return yearOf(row, fieldText(rowNameValue(row)).value_or(""));
}
std::optional<AddedAt> addedAtOfRow(const core::CatalogueRows::Row& row) { return addedOf(row); }

std::optional<double> ContentItem::rating() const { NARVO_ITEM_FIELD(kItemRating, rating, ratingOf(raw())) }
std::optional<int> ContentItem::year() const { NARVO_ITEM_FIELD(kItemYear, year, yearOf(raw(), name())) }
std::optional<AddedAt> ContentItem::addedAt() const { NARVO_ITEM_FIELD(kItemAdded, addedAt, addedOf(raw())) }
const std::optional<std::string>& ContentItem::number() const {
  NARVO_ITEM_FIELD(kItemNumber, number, fieldText(raw().get(itemKeys().num)))
}
const std::optional<std::string>& ContentItem::epgChannelId() const {
  NARVO_ITEM_FIELD(kItemEpg, epgChannelId, fieldText(raw().get(itemKeys().epgChannelId)))
}

#undef NARVO_ITEM_FIELD

std::string ContentItem::containerExtension() const {
  // An empty extension in the row is kept; mp4 is used only for an absent or null one. The field
  // is read anew at each call.
  return fieldText(raw().get(itemKeys().containerExtension)).value_or("mp4");
}

std::size_t ContentItem::hash() const noexcept {
  // The kind is mixed in so that a filme and a serie with the same id tend to land in different
  // buckets.
  const std::size_t h = std::hash<std::string_view>()(id());
  return h ^ (static_cast<std::size_t>(kind()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

bool hasImage(const ContentItem& item) { return item.posterUrl().has_value(); }

}  // namespace narvo::catalogue
