/*
 * Matches trending titles to catalogue rows by name and fills the gaps with the best rated rows.
 * Names and titles pass through the same normalisation; the index build then records which rows
 * hold which word, and matching scores only rows that share a word with the title or original
 * title. A row is accepted on its score and on its lead over the runner-up, and is used once per
 * call. Rows, index entries and postings all speak of a row by its position in the catalogue list,
 * so the arrays built per row must stay aligned. The index build can run on a worker, since it
 * reads only the shared, immutable rows.
 */
#include "app/catalogue_data/trending.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue_data/json_fields.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/format_error.hpp"

namespace narvo::catalogue_data {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr char kOtherCharacter = '\x7f';  // a non-ASCII character that is no space: removed later

bool isTrendingSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isTrendingWordChar(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The white space of the title patterns beyond ASCII.
bool isUnicodeSpace(char32_t cp) noexcept {
  return cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// Step 1: ASCII lower-cased; every other character becomes a space or one placeholder, since
// the later steps only tell spaces, ASCII word characters and everything else apart.
void lowerForTrending(std::string_view in, std::string& out) {
  // The placeholder keeps a removed letter's place until the patterns have run: "séries | x" keeps
  // its label because the placeholder is no a-z letter, and only the last step drops it, leaving
  // "sries x".
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
      ++i;
      continue;
    }
    std::size_t length = 1;
    const char32_t cp = catalogue::decodeAt(in, i, length);
    i += length;
    if (isUnicodeSpace(cp)) out.push_back(' ');
    else if (cp == 0x212A) out.push_back('k');  // KELVIN SIGN lower-cases to an ASCII k
    else if (cp == 0x0130) out += "i\x7f";      // I WITH DOT: i and a combining dot
    else out.push_back(kOtherCharacter);
  }
}

// Step 2: "^[a-z\s]+\|\s*".
std::string_view withoutLeadingLabel(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || isTrendingSpace(s[i]))) ++i;
  // The label counts only when at least one letter or space leads straight to the bar. "filmes |
  // matrix" becomes "matrix", while "4k | matrix" stays whole because a digit stops the scan.
  if (i == 0 || i >= s.size() || s[i] != '|') return s;
  ++i;
  while (i < s.size() && isTrendingSpace(s[i])) ++i;
  return s.substr(i);
}

// "\s*[\(\[]?CORE[\)\]]?\s*" replaced by one space, left to right; core(s, at) gives where its
// match ends, or npos.
template <class Core>
void replaceBracketed(std::string_view s, std::string& out, Core core) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t k = i;
    while (k < s.size() && isTrendingSpace(s[k])) ++k;
    std::size_t end = std::string_view::npos;
    // Both brackets are optional and independent, so "[1999" and "1999)" match too. In "matrix
    // (1999) x" the spaces end at k = 7, core reads from 8 and returns 12, the bracket and the
    // space move end to 14, and the result is "matrix x".
    if (k < s.size() && (s[k] == '(' || s[k] == '[')) end = core(s, k + 1);
    if (end == std::string_view::npos) end = core(s, k);
    if (end != std::string_view::npos) {
      if (end < s.size() && (s[end] == ')' || s[end] == ']')) ++end;
      while (end < s.size() && isTrendingSpace(s[end])) ++end;
      out.push_back(' ');
      // A core must return an end past its start, or this loop would stand still.
      i = end;
    } else if (k > i) {
      out.append(s.substr(i, k - i));  // no match starts anywhere in this run of spaces
      i = k;
    } else {
      out.push_back(s[i++]);
    }
  }
}

std::size_t fourDigitsAt(std::string_view s, std::size_t at) noexcept {
  if (at + 4 > s.size() || !isAsciiDigit(s[at])) return std::string_view::npos;
  for (std::size_t j = at; j < at + 4; ++j)
    if (!isAsciiDigit(s[j])) return std::string_view::npos;
  return at + 4;
}

// The longer tag comes before a shorter one that begins it.
constexpr std::string_view kQualityTags[] = {"hdr", "hd", "fhd", "4k", "1080p", "720p", "sdr", "hevc"};
// Tags are tried in this order: with "dub" ahead of "dublado", the text "dublado" would leave
// "lado" behind.
constexpr std::string_view kLanguageTags[] = {"dublado", "dub", "legendado", "leg", "dual", "nacional"};

template <std::size_t N>
std::size_t tagAt(std::string_view s, std::size_t at, const std::string_view (&tags)[N]) noexcept {
  // Must come before s[at] and substr, as the position after a bracket can be the end of the text.
  if (at >= s.size()) return std::string_view::npos;
  const char first = s[at];
  for (std::string_view tag : tags)
    if (tag[0] == first && s.substr(at, tag.size()) == tag) return at + tag.size();
  return std::string_view::npos;
}

// The first characters of the tags, so most positions are passed over at once.
constexpr bool startsQualityTag(char c) noexcept { return c == 'h' || c == 'f' || c == '4' || c == '1' || c == '7' || c == 's'; }
// A new tag with another first letter must be added to this test, or to the quality one, or it is
// never tried.
constexpr bool startsLanguageTag(char c) noexcept { return c == 'd' || c == 'l' || c == 'n'; }

// Steps 6 to 8 in one pass: dots, underscores and hyphens are spaces, anything else that is no
// word character or space goes, runs of spaces become one, and the ends are trimmed.
void finishTrendingTitle(std::string_view s, std::string& out) {
  out.clear();
  // A space is written only once a further word character arrives, which trims both ends and joins
  // runs. Dropped characters set no space, so "ocean's - 8." becomes "oceans 8".
  bool pendingSpace = false;
  for (char c : s) {
    if (c == '.' || c == '_' || c == '-' || isTrendingSpace(c)) {
      pendingSpace = true;
    } else if (isTrendingWordChar(c)) {
      if (pendingSpace && !out.empty()) out.push_back(' ');
      pendingSpace = false;
      out.push_back(c);
    }
  }
}

// Two buffers the caller keeps across calls, so that a long list of names reuses their memory.
struct NormalizeScratch {
  std::string a;
  std::string b;
};

// Each step clears its output before reading its input, so the text must alternate between
// buffers: a, b, out, b, out. "Filmes | Matrix (1999) [HD] Dublado" loses the label, then the
// year, then "[hd]", then "dublado", and ends as "matrix". The label goes first because its
// pattern holds only at the start of the text.
void normalizeTrendingInto(std::string_view text, std::string& out, NormalizeScratch& scratch) {
  lowerForTrending(text, scratch.a);
  std::string_view s = withoutLeadingLabel(scratch.a);
  replaceBracketed(s, scratch.b, fourDigitsAt);
  replaceBracketed(scratch.b, out, [](std::string_view t, std::size_t at) {
    return at < t.size() && startsQualityTag(t[at]) ? tagAt(t, at, kQualityTags) : std::string_view::npos;
  });
  replaceBracketed(out, scratch.b, [](std::string_view t, std::size_t at) {
    return at < t.size() && startsLanguageTag(t[at]) ? tagAt(t, at, kLanguageTags) : std::string_view::npos;
  });
  finishTrendingTitle(scratch.b, out);
}

// The distinct words of a normalised text with at least 3 characters.
void trendingTokens(std::string_view text, std::vector<std::string_view>& out) {
  // The words are views into text, which must stay alive and unchanged as long as they are used.
  // An empty text gives no words, and so does one of short words only, such as "up".
  out.clear();
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t space = text.find(' ', i);
    if (space == std::string_view::npos) space = text.size();
    std::string_view word = text.substr(i, space - i);
    if (word.size() >= kTrendingMinTokenLength && std::find(out.begin(), out.end(), word) == out.end())
      out.push_back(word);
    i = space + 1;
  }
}

std::string_view trimAscii(std::string_view s) noexcept {
  while (!s.empty() && isTrendingSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isTrendingSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::int64_t> parseIntText(std::string_view text) noexcept {
  text = trimAscii(text);
  // from_chars accepts a minus sign but no plus sign, so the plus is taken off here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number: "12" reads as 12, while "12.5", "12 min" and a value
  // beyond 64 bits give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseRealText(std::string_view text) {
  // strtod needs a terminated string, hence the copy.
  std::string t(trimAscii(text));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  // Trailing text such as in "8.5/10" is refused. NaN is refused as well, because it compares
  // false with everything and would break the ordering that topRatedCatalogueRows sorts by.
  if (end != t.c_str() + t.size() || std::isnan(value)) return std::nullopt;
  return value;
}

// A number's integer part, or a text parsed as an integer.
std::optional<std::int64_t> integerOf(const core::FieldValue& value) noexcept {
  if (auto i = value.asInt()) return i;
  if (auto d = value.asDouble()) {
    // Casting a double outside the 64-bit range is undefined, so the bound stays just under the
    // largest value, about 9.22e18. The cast drops the fraction: 7.9 gives 7.
    if (std::isfinite(*d) && std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    return std::nullopt;
  }
  if (auto t = value.asText()) return parseIntText(*t);
  return std::nullopt;
}

// The first value that is neither absent nor null.
core::FieldValue firstPresent(const core::CatalogueRows::Row& row, std::initializer_list<core::RowKey> keys) noexcept {
  // The order of the keys is the order of preference.
  for (core::RowKey key : keys) {
    core::FieldValue v = row.get(key);
    if (!v.isAbsent() && !v.isNull()) return v;
  }
  return {};
}

struct TrendingKeys {
  core::RowKey streamId = core::internRowKey("stream_id");
  core::RowKey seriesId = core::internRowKey("series_id");
  core::RowKey num = core::internRowKey("num");
  core::RowKey name = core::internRowKey("name");
  core::RowKey year = core::internRowKey("year");
  core::RowKey cover = core::internRowKey("cover");
  core::RowKey streamIcon = core::internRowKey("stream_icon");
  core::RowKey tmdbPoster = core::internRowKey("tmdb_poster");
  core::RowKey image = core::internRowKey("image");
  core::RowKey isAdult = core::internRowKey("is_adult");
  core::RowKey adult = core::internRowKey("adult");
  core::RowKey categoryName = core::internRowKey("category_name");
  core::RowKey category = core::internRowKey("category");
  core::RowKey rating = core::internRowKey("rating");
  core::RowKey tmdbRating = core::internRowKey("tmdb_rating");
  core::RowKey rating5 = core::internRowKey("rating_5based");
  core::RowKey added = core::internRowKey("added");
  core::RowKey addedAt = core::internRowKey("added_at");
  core::RowKey lastModified = core::internRowKey("last_modified");
  core::RowKey tmdbId = core::internRowKey("tmdb_id");
  core::RowKey type = core::internRowKey("type");
};
const TrendingKeys& trendingKeys() {
  // Interned once at the first call; the language makes this initialisation happen once even when
  // a worker and the main loop get here together.
  static const TrendingKeys keys;
  return keys;
}

std::string textOf(const core::FieldValue& value) { return catalogue::fieldText(value).value_or(std::string()); }

// The recorded "year" of a row: a number's integer part, a trimmed text parsed as an integer.
std::int32_t recordedYear(const core::CatalogueRows::Row& row) noexcept {
  core::FieldValue v = row.get(trendingKeys().year);
  std::optional<std::int64_t> year;
  if (auto i = v.asInt()) year = i;
  else if (auto d = v.asDouble()) year = std::isfinite(*d) ? std::optional<std::int64_t>(static_cast<std::int64_t>(*d)) : std::nullopt;
  else if (auto t = v.asText()) year = parseIntText(*t);
  // Anything that does not fit the index's 32-bit year falls back to the "no year" mark instead of
  // being cut short.
  if (!year || *year <= kNoTrendingYear || *year > std::numeric_limits<std::int32_t>::max()) return kNoTrendingYear;
  return static_cast<std::int32_t>(*year);
}

}  // namespace

bool isUnflaggedTrendingMatch(const TrendingMatch& match) noexcept { return !match.fallback; }
bool compareByRank(const TrendingMatch& a, const TrendingMatch& b) noexcept { return a.item.rank < b.item.rank; }

// Identifies a title when deciding whether it was already used. Rows with equal keys count as one,
// both in matchTrendingItems and in trendingFallback, so the two must keep using this same key.
std::string trendingRowKey(const core::CatalogueRows::Row& row) {
  const TrendingKeys& k = trendingKeys();
  return textOf(firstPresent(row, {k.streamId, k.seriesId, k.num, k.name}));
}

// ---- title rules --------------------------------------------------------------------------------

std::string normalizeTrendingTitle(std::string_view text) {
  std::string out;
  NormalizeScratch scratch;
  normalizeTrendingInto(text, out, scratch);
  return out;
}

// Expects normalised texts. The larger word count divides, so extra words on either side lower the
// result: "dune part two" against "dune" shares 1 word of 3 and gives 0.33.
double tokenOverlap(std::string_view a, std::string_view b) {
  std::vector<std::string_view> ta, tb;
  trendingTokens(a, ta);
  trendingTokens(b, tb);
  if (ta.empty() || tb.empty()) return 0.0;
  std::size_t common = 0;
  for (std::string_view t : ta)
    if (std::find(tb.begin(), tb.end(), t) != tb.end()) ++common;
  return static_cast<double>(common) / static_cast<double>(std::max(ta.size(), tb.size()));
}

// Expects lower case, as the keywords and numerals are compared as they stand. "dune part 2" gives
// "2" and "rocky iv" gives "4", so a numeral and a digit compare equal.
std::optional<std::string> sequelNumber(std::string_view text) {
  text = trimAscii(text);
  if (text.empty()) return std::nullopt;
  // 1. "part|parte|chapter|capitulo" (a word of its own), spaces, digits at the end.
  std::size_t digits = text.size();
  while (digits > 0 && isAsciiDigit(text[digits - 1])) --digits;
  // digits > 0 guards the look at the character before; a text of digits alone has none.
  if (digits < text.size() && digits > 0 && isTrendingSpace(text[digits - 1])) {
    std::size_t word = digits;
    while (word > 0 && isTrendingSpace(text[word - 1])) --word;
    const std::string_view before = text.substr(0, word);
    for (std::string_view keyword : {"part", "parte", "chapter", "capitulo"}) {
      if (!before.ends_with(keyword)) continue;
      const std::size_t start = before.size() - keyword.size();
      // The word must stand alone, so "rampart 1" does not count as part 1. This rule runs first
      // because it accepts any number, including the 1 that the last rule refuses.
      if (start == 0 || !isTrendingWordChar(before[start - 1])) return std::string(text.substr(digits));
    }
  }
  // 2 and 3: the last word, after a space.
  std::size_t space = text.size();
  while (space > 0 && !isTrendingSpace(text[space - 1])) --space;
  // A title of one word has no sequel number, so "x" or "9" alone is read as a name.
  if (space == 0) return std::nullopt;
  const std::string_view last = text.substr(space);
  static constexpr std::pair<std::string_view, const char*> kRoman[] = {
      {"ii", "2"}, {"iii", "3"}, {"iv", "4"}, {"v", "5"}, {"vi", "6"}, {"vii", "7"}, {"viii", "8"}, {"ix", "9"}, {"x", "10"}};
  for (const auto& [numeral, number] : kRoman)
    if (last == numeral) return std::string(number);
  // Only 2 to 99 without a leading zero count here: "district 9" gives "9", while the endings of
  // "room 237" and "studio 1" give nothing.
  const bool single = last.size() == 1 && last[0] >= '2' && last[0] <= '9';
  const bool pair = last.size() == 2 && last[0] >= '1' && last[0] <= '9' && isAsciiDigit(last[1]);
  if (single || pair) return std::string(last);
  return std::nullopt;
}

// Needs the raw text, since normalising takes four-digit runs out. It returns the first number
// from 1900 to 2099 that touches no other word character: "2024-03-01" gives 2024, and "x2024"
// gives nothing.
std::optional<int> trendingYearIn(std::string_view text) noexcept {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    const bool century = (text[i] == '1' && text[i + 1] == '9') || (text[i] == '2' && text[i + 1] == '0');
    if (!century || !isAsciiDigit(text[i + 2]) || !isAsciiDigit(text[i + 3])) continue;
    if (i > 0 && isTrendingWordChar(text[i - 1])) continue;
    if (i + 4 < text.size() && isTrendingWordChar(text[i + 4])) continue;
    return (text[i] - '0') * 1000 + (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
  }
  return std::nullopt;
}

namespace {

// One trending entry's titles, worked out once for all its candidates.
struct TitleFacts {
  // These views, and the token views taken from them, point into the caller's strings. After those
  // strings change, set must run again before anything is read.
  std::string_view title;
  std::string_view original;
  std::vector<std::string_view> titleTokens;
  std::vector<std::string_view> originalTokens;
  std::optional<std::string> titleSequel;
  std::optional<std::string> originalSequel;

  void set(std::string_view t, std::string_view o) {
    title = t;
    original = o;
    trendingTokens(title, titleTokens);
    if (!original.empty()) trendingTokens(original, originalTokens);
    else originalTokens.clear();
    titleSequel = sequelNumber(title);
    originalSequel = sequelNumber(original);
  }
};

// overlap: the larger word overlap of the name with the title and (when there is one) the
// original title.
double scoreWithOverlap(const TitleFacts& f, std::string_view name, double overlap, std::optional<int> entryYear,
                        std::optional<int> itemYear) {
  const std::string_view title = f.title, original = f.original;
  if (name.empty() || title.empty()) return 0.0;
  // A year missing on either side costs nothing, and neither does a gap of one year; 2019 against
  // 2021 is penalised.
  const double penalty = entryYear && itemYear && std::abs(*entryYear - *itemYear) >= 2 ? kTrendingYearPenalty : 0.0;
  if (name == title) return 1.0 - penalty;
  // Just under an exact title match, so that a row with the title itself wins over one with the
  // original title.
  if (!original.empty() && name == original) return 0.99 - penalty;
  double base = overlap;
  // Containment counts only for 8 characters or more and nearly equal words, as short titles turn
  // up inside many others. Words under 3 characters are not in the overlap: "the hobbit" against
  // "the hobbit 2" has overlap 1.0 and lands on 0.95 here, and the sequel check below then halves
  // it to 0.475.
  if (name.find(title) != std::string_view::npos && title.size() >= 8 && overlap >= 0.9) base = 0.95;
  else if (!original.empty() && name.find(original) != std::string_view::npos && original.size() >= 8 && overlap >= 0.9)
    base = 0.94;
  else if (title.find(name) != std::string_view::npos && name.size() >= 8 && overlap >= 0.95) base = 0.9;
  // A short title earns no containment bonus when one of its words is missing from the name.
  if (!f.titleTokens.empty() && f.titleTokens.size() <= 3 && base < 0.99 && base > overlap) {
    // The overlap may come from the original title, so the words of the title itself are looked up
    // separately in the name.
    std::vector<std::string_view> nameTokens;
    trendingTokens(name, nameTokens);
    for (std::string_view t : f.titleTokens)
      if (std::find(nameTokens.begin(), nameTokens.end(), t) == nameTokens.end()) {
        base = overlap;
        break;
      }
  }
  const std::optional<std::string> nameSequel = sequelNumber(name);
  // Two names without a number agree. When there is an original title, agreeing with its number is
  // enough to avoid the halving.
  if (f.titleSequel != nameSequel && (original.empty() || f.originalSequel != nameSequel)) base /= 2;
  return std::max(0.0, base - penalty);
}

}  // namespace

double scoreTrendingCandidate(std::string_view title, std::string_view original, std::string_view name,
                              std::optional<int> entryYear, std::optional<int> itemYear) {
  // Scores a single pair from normalised texts. The overlap here must follow the same formula as
  // the counted one in matchTrendingItems, or the two would score the same pair differently.
  TitleFacts facts;
  facts.set(title, original);
  double overlap = tokenOverlap(title, name);
  if (!original.empty()) overlap = std::max(overlap, tokenOverlap(original, name));
  return scoreWithOverlap(facts, name, overlap, entryYear, itemYear);
}

// ---- the index ----------------------------------------------------------------------------------

TrendingTokenWork buildTrendingTokens(const TrendingNameList& list) {
  TrendingTokenWork work;
  const std::size_t n = list.ends.size();
  work.names.reserve(list.joined.size());
  work.nameEnds.reserve(n);
  work.years.reserve(n);
  work.tokenCounts.reserve(n);
  NormalizeScratch scratch;
  std::string normalized;
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // ends[i] is where name i stops in the joined text, so each name begins where the previous one
    // ended.
    const std::string_view raw = std::string_view(list.joined).substr(start, list.ends[i] - start);
    start = list.ends[i];
    normalizeTrendingInto(raw, normalized, scratch);
    work.names.insert(work.names.end(), normalized.begin(), normalized.end());
    work.nameEnds.push_back(static_cast<std::uint32_t>(work.names.size()));
    const std::optional<int> year = trendingYearIn(raw);
    // A year written in the name wins over the recorded one.
    work.years.push_back(year ? *year : (i < list.years.size() ? list.years[i] : kNoTrendingYear));
  }
  work.names.shrink_to_fit();  // the views below point into the final buffer

  // Token ids per entry, then the postings grouped by token in entry order.
  std::vector<std::uint32_t> entryTokens;
  std::vector<std::uint32_t> entryTokenEnds;
  std::vector<std::uint32_t> counts;
  entryTokens.reserve(n * 3);
  entryTokenEnds.reserve(n);
  std::vector<std::string_view> words;
  start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view name(work.names.data() + start, work.nameEnds[i] - start);
    start = work.nameEnds[i];
    trendingTokens(name, words);
    for (std::string_view word : words) {
      // Until the last loop, the first half of a token's pair holds its id, the order in which it
      // was first seen; only there does the pair become an offset and a count.
      auto [it, added] = work.tokens.try_emplace(word, static_cast<std::uint32_t>(counts.size()), 0);
      if (added) counts.push_back(0);
      // The words of one name are distinct, so this counts entries holding the word, not
      // occurrences.
      ++counts[it->second.first];
      entryTokens.push_back(it->second.first);
    }
    entryTokenEnds.push_back(static_cast<std::uint32_t>(entryTokens.size()));
    work.tokenCounts.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(words.size(), 0xFFFF)));
  }
  // Running totals give each token its own stretch of the postings. Counts of 2, 1 and 3 give
  // starts 0, 2 and 3 and a total of 6.
  std::vector<std::uint32_t> cursor(counts.size());
  std::uint32_t total = 0;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    cursor[t] = total;
    total += counts[t];
  }
  work.postings.resize(total);
  // e is not reset between entries: it walks entryTokens once, and entryTokenEnds says where each
  // entry stops. Going through entries in order leaves every token's postings ascending.
  std::size_t e = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (; e < entryTokenEnds[i]; ++e) work.postings[cursor[entryTokens[e]]++] = static_cast<std::uint32_t>(i);
  for (auto& [word, range] : work.tokens) {
    const std::uint32_t id = range.first;
    // Filling moved each cursor to the end of its stretch, so the start is found by taking the
    // count off again. In the example above the cursors stand at 2, 3 and 6 and give back 0, 2 and
    // 3.
    range = {cursor[id] - counts[id], counts[id]};
  }
  return work;
}

namespace {

void appendNameOf(TrendingNameList& list, const core::CatalogueRows& rows, std::size_t i) {
  const core::CatalogueRows::Row row = rows[i];
  const core::FieldValue name = row.get(trendingKeys().name);
  if (auto text = name.asText()) list.joined.append(*text);
  else if (auto other = catalogue::fieldText(name)) list.joined.append(*other);
  // Runs for a nameless row too, which becomes an empty name; skipping it would shift every later
  // position away from its row.
  list.ends.push_back(static_cast<std::uint32_t>(list.joined.size()));
  list.years.push_back(recordedYear(row));
}

void appendKeyOf(std::string& keys, std::vector<std::uint32_t>& ends, const core::CatalogueRows& rows, std::size_t i) {
  keys += trendingRowKey(rows[i]);
  ends.push_back(static_cast<std::uint32_t>(keys.size()));
}

}  // namespace

TrendingIndexPtr buildTrendingCatalogueIndexNow(TrendingRowsPtr rows) {
  // No rows give an empty index rather than a null pointer, so the result can be used without a
  // check.
  if (!rows || rows->empty()) return std::make_shared<TrendingCatalogueIndex>();
  TrendingNameList list;
  std::string keys;
  std::vector<std::uint32_t> keyEnds;
  for (std::size_t i = 0; i < rows->size(); ++i) appendNameOf(list, *rows, i);
  TrendingTokenWork work = buildTrendingTokens(list);
  for (std::size_t i = 0; i < rows->size(); ++i) appendKeyOf(keys, keyEnds, *rows, i);
  // The rows are given away only now, after both loops have read them. The index needs them later
  // to turn a position back into a row.
  return std::make_shared<TrendingCatalogueIndex>(std::move(rows), std::move(work), std::move(keys), std::move(keyEnds));
}

core::Task<TrendingIndexPtr> buildTrendingCatalogueIndex(TrendingRowsPtr rows) {
  // Answered at once, without a worker. Otherwise the lambda holds its own share of the rows,
  // which keeps them alive until the worker is done.
  if (!rows || rows->empty()) co_return std::make_shared<TrendingCatalogueIndex>();
  // The rows are immutable: the whole build runs on a worker, so it is in by the time the
  // catalogue index of the same list is, and the main loop never waits on it.
  auto build = [rows] { return buildTrendingCatalogueIndexNow(rows); };
  co_return co_await core::runInBackground(std::move(build));
}

// ---- matching -----------------------------------------------------------------------------------

std::vector<TrendingMatch> matchTrendingItems(const std::vector<TrendingItem>& items,
                                              const TrendingCatalogueIndex& index, std::size_t limit,
                                              double threshold) {
  std::vector<TrendingMatch> result;
  if (index.empty() || limit == 0) return result;
  // Earlier items choose first: once a row is taken, its key is closed to the items that follow.
  std::unordered_set<std::string_view> usedKeys;
  // Per entry: how many words of the title (low half) and of the original title (high half) it
  // holds, which is the overlap's numerator without splitting the name again.
  std::vector<std::uint32_t> shared(index.size(), 0);
  std::vector<std::uint32_t> candidates;
  TitleFacts facts;
  NormalizeScratch scratch;
  std::string title, original;
  // A candidate below this can neither be accepted nor stop another from being accepted.
  const double relevant = threshold - kTrendingMargin - 1e-9;
  for (const TrendingItem& item : items) {
    if (result.size() >= limit) break;
    normalizeTrendingInto(item.title, title, scratch);
    normalizeTrendingInto(item.originalTitle, original, scratch);
    const std::optional<int> itemYear = trendingYearIn(item.releaseDate);
    facts.set(title, original);
    const auto& titleTokens = facts.titleTokens;
    const auto& originalTokens = facts.originalTokens;
    candidates.clear();
    // Only rows sharing a word are looked at. A title made of short words, such as "up", has no
    // tokens, and unless its original title has some it finds no candidate.
    for (std::string_view token : titleTokens)
      for (std::uint32_t p : index.positionsOf(token)) {
        // A zero count means the row is not listed yet, so each row enters candidates once even
        // when several words or both titles lead to it.
        if (shared[p] == 0) candidates.push_back(p);
        shared[p] += 1;
      }
    for (std::string_view token : originalTokens)
      for (std::uint32_t p : index.positionsOf(token)) {
        if (shared[p] == 0) candidates.push_back(p);
        // Adds one to the high half. Two title words and one original word give 0x10002, which is
        // later read back as 2 and 1.
        shared[p] += 0x10000;
      }
    double best = 0.0, second = 0.0;
    std::optional<std::uint32_t> bestRow;
    for (std::uint32_t p : candidates) {
      const std::uint32_t counts = shared[p];
      // Has to happen before the skip below, or a count left behind would spill into the next
      // item. Clearing just the touched rows spares a pass over the whole catalogue for each item.
      shared[p] = 0;
      const double nameTokens = index.tokenCount(p);
      double overlap = 0.0;
      // The same ratio as tokenOverlap: 2 shared words, a title of 2 and a name of 3 give 0.67.
      if (!titleTokens.empty() && nameTokens > 0)
        overlap = (counts & 0xFFFF) / std::max<double>(static_cast<double>(titleTokens.size()), nameTokens);
      if (!originalTokens.empty() && nameTokens > 0)
        overlap = std::max(overlap, (counts >> 16) / std::max<double>(static_cast<double>(originalTokens.size()), nameTokens));
      if (overlap < relevant || usedKeys.contains(index.key(p))) continue;
      const double s = scoreWithOverlap(facts, index.normalizedName(p), overlap, index.year(p), itemYear);
      // On a tie the first row stays best and the equal score becomes second, which leaves no
      // lead.
      if (s > best) {
        second = best;
        best = s;
        bestRow = p;
      } else if (s > second) {
        second = s;
      }
    }
    if (!bestRow || best < threshold) continue;
    // Reaching the threshold is not enough: the best row must also lead by the margin, or be
    // nearly certain with a runner-up that would not have been accepted itself. Otherwise the item
    // is dropped rather than matched to a doubtful row.
    if (best - second >= kTrendingMargin || (best >= kTrendingNearCertain && second < threshold)) {
      usedKeys.insert(index.key(*bestRow));
      result.emplace_back(item, index.rows(), *bestRow, false);
    }
  }
  return result;
}

// ---- fallback -----------------------------------------------------------------------------------

std::vector<TrendingMatch> topRatedCatalogueRows(const TrendingRowsPtr& rows, std::int64_t limit) {
  // Checked before the cast to an unsigned size below, which would turn a negative limit into a
  // huge one.
  if (limit < 0) throw std::invalid_argument("a negative limit");
  std::vector<TrendingMatch> out;
  if (limit == 0 || !rows) return out;
  const TrendingKeys& k = trendingKeys();
  struct Ranked {
    double rating;
    std::int64_t added;
    std::size_t position;
  };
  // Better first: higher rating, then newer, then earlier in the catalogue.
  auto better = [](const Ranked& a, const Ranked& b) {
    if (a.rating != b.rating) return a.rating > b.rating;
    if (a.added != b.added) return a.added > b.added;
    // Positions differ, so no two rows compare equal and the result is the same on each run.
    return a.position < b.position;
  };
  auto ratingOf = [&](const core::CatalogueRows::Row& row) {
    auto text = catalogue::fieldText(firstPresent(row, {k.rating, k.tmdbRating, k.rating5}));
    return text ? parseRealText(*text).value_or(0.0) : 0.0;
  };
  // A heap of the best limit rows so far, the worst on top.
  std::vector<Ranked> kept;
  const std::size_t wanted = static_cast<std::size_t>(limit);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const core::CatalogueRows::Row row = (*rows)[i];
    const auto picture = catalogue::fieldText(firstPresent(row, {k.cover, k.streamIcon, k.tmdbPoster, k.image}));
    if (!picture || trimAscii(*picture).empty()) continue;
    // The flag may come as a boolean or as something whose text is "1"; both keep the row out.
    const core::FieldValue adultFlag = firstPresent(row, {k.isAdult, k.adult});
    if (adultFlag.asBool().value_or(false) || catalogue::fieldText(adultFlag) == "1") continue;
    if (auto category = catalogue::fieldText(firstPresent(row, {k.categoryName, k.category}));
        category && catalogue::isAdultCategoryName(*category))
      continue;
    // A missing or unreadable rating or date counts as 0, which ranks the row low but does not
    // exclude it.
    Ranked r{ratingOf(row), integerOf(firstPresent(row, {k.added, k.addedAt, k.lastModified})).value_or(0), i};
    if (kept.size() < wanted) {
      kept.push_back(r);
      std::push_heap(kept.begin(), kept.end(), better);
    } else if (better(r, kept.front())) {
      // pop_heap moves the worst kept row to the back, where the new one replaces it and is pushed
      // into place. Memory stays at limit entries however long the catalogue is.
      std::pop_heap(kept.begin(), kept.end(), better);
      kept.back() = r;
      std::push_heap(kept.begin(), kept.end(), better);
    }
  }
  // Sorting by better puts the best row first, and the ranks below then count from 1.
  std::sort(kept.begin(), kept.end(), better);
  out.reserve(kept.size());
  std::int64_t rank = 0;
  for (const Ranked& r : kept) {
    const core::CatalogueRows::Row row = (*rows)[r.position];
    TrendingItem item;
    item.tmdbId = integerOf(firstPresent(row, {k.streamId, k.seriesId, k.num, k.tmdbId})).value_or(0);
    item.rank = ++rank;
    item.title = textOf(row.get(k.name));
    item.originalTitle = item.title;
    item.mediaType = textOf(row.get(k.type));
    item.voteAverage = r.rating;
    // The true flag is what isUnflaggedTrendingMatch tells these rows from real matches by.
    out.emplace_back(std::move(item), rows, r.position, true);
  }
  return out;
}

std::vector<TrendingMatch> trendingFallback(std::vector<TrendingMatch> matches, const TrendingRowsPtr& rows,
                                            std::size_t limit) {
  // Holds its own copies of the keys, as matches grows and may move its elements below.
  std::unordered_set<std::string> used;
  for (const TrendingMatch& m : matches) used.insert(trendingRowKey(m.catalogueRow()));
  std::vector<TrendingMatch> candidates;
  try {
    // Asks for the full limit although some places are filled, since top rows may already be among
    // the matches. With a limit of 10 and 4 matches, up to 4 of the 10 can drop out as repeats and
    // 6 still remain. If this throws, the matches are returned alone.
    candidates = topRatedCatalogueRows(rows, static_cast<std::int64_t>(std::min<std::size_t>(limit, 1u << 30)));
  } catch (const std::exception&) {
  }
  for (TrendingMatch& c : candidates) {
    if (matches.size() >= limit) break;
    // insert both tests and records the key, so two fallback rows with the same key cannot both
    // get in.
    if (used.insert(trendingRowKey(c.catalogueRow())).second) matches.push_back(std::move(c));
  }
  return matches;
}

}  // namespace narvo::catalogue_data
