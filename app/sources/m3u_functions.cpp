/*
 * Text helpers that turn raw playlist lines into usable pieces: trimmed text, lower-cased and
 * accent-folded keys, attributes, full addresses, file extensions and season/episode numbers.
 * Nearly everything is a pure function over string views holding UTF-8; the one piece of state is
 * a lower-casing object from ICU, kept per thread, so calls on several threads do not share it.
 * Functions that return views point into the caller's text, which must outlive them. Addresses go
 * through one splitter, which the resolving, extension and last-segment helpers build on. Titles
 * go through several mark matchers tried in a fixed order, where the first hit wins.
 */
#include "app/sources/m3u_functions.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include "app/core/platform/ascii.hpp"
#include "app/core/platform/utf8.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <memory>

namespace narvo::sources {
namespace {

bool isAscii(std::string_view text) noexcept {
  for (unsigned char c : text) {
    if (c & 0x80) return false;
  }
  return true;
}

using core::asciiLower;
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isAlpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isWord(char c) noexcept { return isAlpha(c) || isDigit(c) || c == '_'; }

// Plain letter of U+00C0 + i, or 0 when it has none.
constexpr std::array<char, 64> kFold = [] {
  // Indexed by code point minus 192, so é (233) sits at 41 and gives 'e'. Entries left at 0 have
  // no single plain letter and pass through unfolded: Æ, Ð, Ø, Þ, ß, their small forms, × and ÷.
  std::array<char, 64> t{};
  auto set = [&t](int from, int to, char c) {
    for (int cp = from; cp <= to; ++cp) t[cp - 192] = c;
  };
  set(192, 197, 'A'), set(199, 199, 'C'), set(200, 203, 'E'), set(204, 207, 'I');
  set(209, 209, 'N'), set(210, 214, 'O'), set(217, 220, 'U'), set(221, 221, 'Y');
  set(224, 229, 'a'), set(231, 231, 'c'), set(232, 235, 'e'), set(236, 239, 'i');
  set(241, 241, 'n'), set(242, 246, 'o'), set(249, 252, 'u'), set(253, 253, 'y'), set(255, 255, 'y');
  return t;
}();

// U+00C0 to U+00FF are encoded as 0xC3 plus a byte from 0x80 to 0xBF, so the second byte minus
// 0x80 is the index in kFold: é is C3 A9, 0x29 = 41, 'e'. Letter case is kept. Other bytes,
// malformed ones included, are copied as they are.
void appendFolded(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF && kFold[next - 0x80] != 0) {
        out += kFold[next - 0x80];
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
}

struct CaseMapCloser {
  void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

// Opened at the first call on each thread and closed when the thread ends. When ICU cannot open
// it, the null result is kept for that thread and not retried, so callers must handle null.
UCaseMap* rootCaseMap() {
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("", 0, &status);
    return std::unique_ptr<UCaseMap, CaseMapCloser>(U_SUCCESS(status) ? m : nullptr);
  }();
  return map.get();
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) noexcept {
  while (at < text.size()) {
    const std::size_t n = whiteSpaceLengthAt(text, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

std::size_t digitRun(std::string_view text, std::size_t at) noexcept {
  std::size_t n = 0;
  while (at + n < text.size() && isDigit(text[at + n])) ++n;
  return n;
}

// Yields 0 for an empty or overflowing run, because from_chars then leaves value untouched. The
// matchers below pass at most three digits, so overflow does not arise there.
int toInt(std::string_view digits) noexcept {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool isValidScheme(std::string_view s) noexcept {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Checks just the shape of brackets and port, not the host name. User data is cut at the last '@'
// first, so in "user:pw@host:8080" the colon of the password is not taken for the port's. A host
// in brackets, as in "[::1]:80", has colons of its own, so its port is looked for after the ']'.
// An empty port passes.
bool isValidAuthority(std::string_view authority) noexcept {
  const std::size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view port;
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
    }
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
  }
  for (char c : port) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Removes "." and ".." segments as RFC 3986 describes, moving one segment per round from input to
// out. For "/a/b/../c", out grows to "/a/b", then "/../c" becomes "/c" and drops "/b", which gives
// "/a/c".
std::string removeDotSegments(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      // The slash stays as input, so the next round writes it and the result still ends in '/'.
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // Keeps the slash after the dots as the start of the next segment. The last segment of out
      // is then dropped; with nothing left to drop, out is just empty, so ".." cannot climb above
      // the root.
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search skips a leading slash, so a segment moves together with the slash before it. At
      // least one byte is taken each time, which is what ends the loop.
      const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      const std::size_t len = next == std::string_view::npos ? input.size() : next;
      out.append(input.substr(0, len));
      input.remove_prefix(len);
    }
  }
  return out;
}

int hexValue(char c) noexcept {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII letters compared without case; other bytes exactly.
bool matchesAt(std::string_view text, std::size_t at, std::string_view word) noexcept {
  // Needs at <= text.size(), or the unsigned subtraction wraps. The word must be given in small
  // letters, as only the text is lower-cased.
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (asciiLower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// word, where '*' stands for one of two letters given as (ASCII, its accented small form).
std::size_t matchWithAccent(std::string_view text, std::size_t at, std::string_view word, char ascii,
                            unsigned char accentedSmall) noexcept {
  // Returns the bytes matched, or 0 for no match. The length depends on the spelling: "episodio"
  // gives 8 and "episódio" 9, as the accented letter takes two bytes. Its capital form is 0x20
  // lower in the second byte (ó is C3 B3, Ó is C3 93).
  std::size_t i = at;
  for (char w : word) {
    if (w != '*') {
      if (i >= text.size() || asciiLower(text[i]) != w) return 0;
      ++i;
      continue;
    }
    if (i < text.size() && asciiLower(text[i]) == ascii) {
      ++i;
    } else if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC3 &&
               (static_cast<unsigned char>(text[i + 1]) == accentedSmall ||
                static_cast<unsigned char>(text[i + 1]) == accentedSmall - 0x20)) {
      i += 2;
    } else {
      return 0;
    }
  }
  return i - at;
}

// Number of UTF-16 code units of the UTF-8 character starting at text[at], and its byte length.
std::pair<int, std::size_t> characterAt(std::string_view text, std::size_t at) noexcept {
  // Looks at the lead byte alone. A character cut off by the end of the text, or a stray
  // continuation byte, counts as one byte and one unit, so callers always advance and never step
  // past the end.
  const auto c = static_cast<unsigned char>(text[at]);
  std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (at + len > text.size()) len = 1;
  return {len == 4 ? 2 : 1, len};
}

// Finds marks such as "S01E05" or "s1 - e5". The letter must be a small ASCII one, since the
// capital is computed from it. "Dark S01E05" gives season 1, episode 5 and byte offset 5, where
// the mark starts.
std::optional<MarcaDeEpisodio> matchLetterMarks(std::string_view t, char letter) noexcept {
  const char upper = static_cast<char>(letter - 32);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != letter && t[i] != upper) continue;
    // The letter must not continue a word, so the "s1e2" inside "as1e2" is no mark.
    if (i > 0 && isWord(t[i - 1])) continue;
    std::size_t j = i + 1;
    const std::size_t seasonDigits = digitRun(t, j);
    if (seasonDigits < 1 || seasonDigits > 2) continue;
    const int season = toInt(t.substr(j, seasonDigits));
    j = skipWhiteSpace(t, j + seasonDigits);
    if (j < t.size() && (t[j] == '.' || t[j] == '-' || t[j] == '_')) j = skipWhiteSpace(t, j + 1);
    if (j >= t.size() || (t[j] != 'E' && t[j] != 'e')) continue;
    ++j;
    const std::size_t episodeDigits = digitRun(t, j);
    if (episodeDigits < 1 || episodeDigits > 3) continue;
    // The number must end here: "S01E05b" is refused.
    if (j + episodeDigits < t.size() && isWord(t[j + episodeDigits])) continue;
    return MarcaDeEpisodio{season, toInt(t.substr(j, episodeDigits)), i};
  }
  return std::nullopt;
}

// Finds marks such as "2x10". The limits on digits keep out other uses of the same form: "16x9"
// has a single digit after the x, and "1920x1080" has four before it.
std::optional<MarcaDeEpisodio> matchCrossMarks(std::string_view t) noexcept {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!isDigit(t[i]) || (i > 0 && isWord(t[i - 1]))) continue;
    const std::size_t seasonDigits = digitRun(t, i);
    if (seasonDigits > 2) continue;
    std::size_t j = i + seasonDigits;
    if (j >= t.size() || (t[j] != 'x' && t[j] != 'X')) continue;
    ++j;
    const std::size_t episodeDigits = digitRun(t, j);
    if (episodeDigits < 2 || episodeDigits > 3) continue;
    if (j + episodeDigits < t.size() && isWord(t[j + episodeDigits])) continue;
    return MarcaDeEpisodio{toInt(t.substr(i, seasonDigits)), toInt(t.substr(j, episodeDigits)), i};
  }
  return std::nullopt;
}

// The episode word with its trailing blanks and number at `at`; the episode number or -1.
int matchEpisodeWord(std::string_view t, std::size_t at) noexcept {
  // Several forms can fit at the same place ("episode" also starts with "ep"), so all fitting
  // lengths are collected, and the first one followed by a number wins. For "ep. 5" that is "ep.",
  // with length 3. The array has one slot for each of the seven tests below, so a new form needs a
  // larger array.
  std::size_t lens[7];
  std::size_t count = 0;
  if (std::size_t n = matchWithAccent(t, at, "epis*dio", 'o', 0xB3)) lens[count++] = n;
  if (matchesAt(t, at, "episode")) lens[count++] = 7;
  if (matchesAt(t, at, "ep.")) lens[count++] = 3;
  if (matchesAt(t, at, "ep")) lens[count++] = 2;
  if (std::size_t n = matchWithAccent(t, at, "cap*tulo", 'i', 0xAD)) lens[count++] = n;
  if (matchesAt(t, at, "cap.")) lens[count++] = 4;
  if (matchesAt(t, at, "cap")) lens[count++] = 3;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t j = skipWhiteSpace(t, at + lens[k]);
    const std::size_t digits = digitRun(t, j);
    // Takes the first three digits of a longer run, so "ep 1234" gives 123.
    if (digits >= 1) return toInt(t.substr(j, digits < 3 ? digits : 3));
  }
  return -1;
}

// Finds a season word, its number, a short gap and then an episode word with a number. "Temporada
// 2 Episódio 7" gives season 2, episode 7 and offset 0: after the "2" the gap is one blank, and
// the episode word matches right behind it. A season number of three or more digits finds nothing,
// because the gap may not start with a digit.
std::optional<MarcaDeEpisodio> matchWordMarks(std::string_view t) noexcept {
  static constexpr std::string_view kSeasonWords[] = {"temporada", "temp.", "temp", "season", "saison", "staffel"};
  for (std::size_t i = 0; i < t.size(); ++i) {
    for (std::string_view word : kSeasonWords) {
      if (!matchesAt(t, i, word)) continue;
      const std::size_t j = skipWhiteSpace(t, i + word.size());
      const std::size_t run = digitRun(t, j);
      for (std::size_t seasonDigits = run < 2 ? run : 2; seasonDigits >= 1; --seasonDigits) {
        std::size_t k = j + seasonDigits;
        int units = 0;
        // \D{1,12}? : as few other characters as will do.
        while (k < t.size() && !isDigit(t[k])) {
          // The gap is advanced before the episode word is tried, so at least one character must
          // separate the two. Its length is counted in UTF-16 units, so a four-byte character uses
          // up two of the twelve.
          const auto [u, len] = characterAt(t, k);
          units += u;
          if (units > 12) break;
          k += len;
          const int episode = matchEpisodeWord(t, k);
          if (episode >= 0) return MarcaDeEpisodio{toInt(t.substr(j, seasonDigits)), episode, i};
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Byte length of the white-space character at `at`, or 0 when there is none or its bytes are cut
// off. `at` must be less than text.size(), as the first byte is read unchecked.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t at) noexcept {
  const std::size_t left = text.size() - at;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0xC2) return 0;
  if (c == 0xC2) return left >= 2 && (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  switch (c) {
    case 0xE1: return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
    case 0xE2:
      // U+2000 to U+200A, the line and paragraph separators U+2028 and U+2029, and the narrow
      // no-break space U+202F.
      if (b(1) == 0x80) return (b(2) <= 0x8A && b(2) >= 0x80) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF ? 3 : 0;
      return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;
    case 0xE3: return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
    // The byte order mark counts as white space, so trimming also removes one at the start of a
    // text.
    case 0xEF: return b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
    default: return 0;
  }
}

std::size_t whiteSpaceEndingAt(std::string_view text) noexcept {
  // Every white-space character ends in a byte up to 0x20 or in a continuation byte.
  if (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last > 0x20 && last < 0x80) return 0;
  }
  // Tries endings of one to three bytes, and the character must fill the ending exactly. For a
  // no-break space (C2 A0) the lone A0 gives 0, then both bytes give 2 and match.
  for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
    if (whiteSpaceLengthAt(text, text.size() - len) == len) return len;
  }
  return 0;
}

// The result is a view into the same text, empty when there is nothing but white space.
std::string_view trimM3u(std::string_view text) noexcept {
  text.remove_prefix(skipWhiteSpace(text, 0));
  while (!text.empty()) {
    const std::size_t n = whiteSpaceEndingAt(text);
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

// ASCII text skips ICU. Texts above INT32_MAX / 4 bytes do too, since ICU takes 32-bit lengths; in
// those, only ASCII letters are lowered. If ICU fails, the text comes back unchanged.
std::string toLowerFull(std::string_view text) {
  if (isAscii(text) || text.size() > INT32_MAX / 4) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
  }
  UCaseMap* map = rootCaseMap();
  if (map == nullptr) return std::string(text);
  // The small form can be longer than the capital: U+0130 grows from two bytes to three. The spare
  // bytes usually avoid a second pass.
  std::string out(text.size() + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                     static_cast<int32_t>(text.size()), &status);
  // On overflow ICU returns the length it needs, so the second call fits. The status must be reset
  // first, as ICU functions do nothing when handed a failed status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(len));
    status = U_ZERO_ERROR;
    len = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                               static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::string foldLatinAccents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendFolded(out, text);
  return out;
}

// Appends text, lower-cased and with accents folded, after what out already holds: "Ação" adds
// "acao". The result must stay equal to toLowerFull followed by appendFolded, since some texts
// take that path instead.
void appendFoldedKey(std::string& out, std::string_view text) {
  // Character by character with the simple mappings, which equal the full ones except for
  // U+0130 and the context of final sigma: texts with those (or bad bytes) take ICU's way.
  const std::size_t mark = out.size();
  // Written through a pointer into room made up front: the output is as long as the text
  // unless a lower-case form is longer in UTF-8, which makes more room.
  out.resize(mark + text.size());
  // Write position. At the top of each round, out has room for at least text.size() - i bytes from
  // w on, so the branches that write no more than they read need no check.
  std::size_t w = mark;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out[w++] = asciiLower(static_cast<char>(c));
      ++i;
      continue;
    }
    // Latin-1 letters, the usual accents, without a look-up in the case tables: their small
    // form is 0x20 above the capital (× has none).
    if (c == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        // É (C3 89) becomes 0xC9, then 0xE9, and folds to 'e'. Letters without a plain form, such
        // as ø, are written back as two bytes.
        UChar32 cp = 0xC0 + (next & 0x3F);
        if (cp <= 0xDE && cp != 0xD7) cp += 0x20;
        i += 2;
        if (kFold[cp - 0xC0] != 0) {
          out[w++] = kFold[cp - 0xC0];
        } else {
          out[w++] = static_cast<char>(0xC3);
          out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        continue;
      }
    }
    const std::size_t len = core::utf8SequenceLength(text, i);
    UChar32 cp = 0;
    if (len == 2) cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
    else if (len == 3) cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
    else if (len == 4) cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
    // Everything written so far is dropped and the whole text redone, because the full mapping
    // needs the context around the character. What stood before mark is kept.
    if (len == 0 || cp == 0x130 || cp == 0x3A3) {
      out.resize(mark);
      appendFolded(out, toLowerFull(text));
      return;
    }
    cp = u_tolower(cp);
    i += len;
    // Characters from outside Latin-1 can land in it when lowered: the Ångström sign U+212B
    // becomes å and so folds to 'a'.
    if (cp >= 0xC0 && cp <= 0xFF && kFold[cp - 0xC0] != 0) {
      out[w++] = kFold[cp - 0xC0];
      continue;
    }
    // Cut to what has been written, because appendUtf8 adds at the end of the string. Room for the
    // unread rest is then made again, which restores the rule for w.
    out.resize(w);
    core::appendUtf8(out, static_cast<char32_t>(cp));
    w = out.size();
    out.resize(w + (text.size() - i));
  }
  out.resize(w);
}

// Keys are lower-cased, so keys differing just in case share one entry, and the value reported
// last stays. Values are copied and keep their case.
std::map<std::string, std::string> parseM3uAttributes(std::string_view text) {
  std::map<std::string, std::string> out;
  forEachM3uAttribute(text, [&out](std::string_view key, std::string_view value) {
    out.insert_or_assign(toLowerFull(key), std::string(value));
  });
  return out;
}

// Index of the first comma outside quoted values, or -1. In `-1 group-title="A, B",X` the comma at
// 17 is skipped with its value and 21 is returned. A quote counts only right after '=', so an
// apostrophe in a name does not hide a comma. An unclosed value gives -1.
std::ptrdiff_t findTitleComma(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '"' || c == '\'') && i > 0 && text[i - 1] == '=') {
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return -1;
      i = close;
    } else if (c == ',') {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  return -1;
}

// Expects lower-case keys, as parseM3uAttributes makes them. The keys are tried in this order, and
// a value may be a comma-separated list whose first non-blank piece is taken: " ,a.xml,b.xml"
// gives "a.xml". A value of just commas and blanks moves on to the next key.
std::optional<std::string> guideUrlFromHeader(const std::map<std::string, std::string>& attributes) {
  for (const char* key : {"url-tvg", "x-tvg-url", "tvg-url"}) {
    const auto it = attributes.find(key);
    if (it == attributes.end() || it->second.empty()) continue;
    std::string_view rest = it->second;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = trimM3u(rest.substr(0, comma));
      if (!piece.empty()) return std::string(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return std::nullopt;
}

// Tests the start of the text only; what follows "://" is not checked.
bool hasSchemeAndAuthority(std::string_view text) noexcept {
  if (text.empty() || !isAlpha(text[0])) return false;
  std::size_t i = 1;
  while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) ++i;
  return text.substr(i).starts_with("://");
}

namespace {

// The delimiters an address is split at, one bit each per byte value.
enum : unsigned char { kColon = 1, kSlash = 2, kQuery = 4, kHash = 8 };
constexpr std::array<unsigned char, 256> kUriDelimiters = [] {
  std::array<unsigned char, 256> t{};
  t[':'] = kColon;
  t['/'] = kSlash;
  t['?'] = kQuery;
  t['#'] = kHash;
  return t;
}();

// The first byte that is one of `set`: one table look-up per byte (find_first_of runs a memchr
// over its delimiters for every byte of the text).
std::size_t findDelimiter(std::string_view text, unsigned char set) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (kUriDelimiters[p[i]] & set) return i;
  return std::string_view::npos;
}

}  // namespace

// Splits by the generic URI syntax into views of text, decoding nothing. An absent part stays
// unset while an empty one is set: "a?" has an empty query, "a" has none. Fails on a malformed
// scheme or authority.
std::optional<UriParts> splitUri(std::string_view text) noexcept {
  UriParts parts;
  std::string_view rest = text;
  const std::size_t stop = findDelimiter(rest, kColon | kSlash | kQuery | kHash);
  // A colon ends a scheme only when it comes before any '/', '?' or '#', so "a/b:c" is a plain
  // path.
  if (stop != std::string_view::npos && rest[stop] == ':') {
    if (!isValidScheme(rest.substr(0, stop))) return std::nullopt;
    parts.scheme = rest.substr(0, stop);
    rest.remove_prefix(stop + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = findDelimiter(rest, kSlash | kQuery | kHash);
    parts.authority = rest.substr(0, end);
    if (!isValidAuthority(*parts.authority)) return std::nullopt;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  const std::size_t pathEnd = findDelimiter(rest, kQuery | kHash);
  parts.path = rest.substr(0, pathEnd);
  rest.remove_prefix(pathEnd == std::string_view::npos ? rest.size() : pathEnd);
  if (rest.starts_with('?')) {
    const std::size_t hash = rest.find('#');
    // The length is hash - 1 because the view starts after the '?': in "?a=1#t" the hash is at 4
    // and the query is the three bytes "a=1".
    parts.query = rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1);
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
  }
  if (rest.starts_with('#')) parts.fragment = rest.substr(1);
  return parts;
}

// Resolves a line against the playlist address by the rules of RFC 3986. A line with its own
// scheme and "://" is returned untouched, dot segments included. An empty result means it could
// not be resolved: no base, a base without a scheme, or a part that does not split.
std::string resolveEntryUrl(std::string_view line, std::optional<std::string_view> base) {
  if (hasSchemeAndAuthority(line)) return std::string(line);
  if (!base) return {};
  const auto b = splitUri(*base);
  const auto r = splitUri(line);
  if (!b || !b->scheme || !r) return {};
  std::optional<std::string_view> authority;
  std::optional<std::string_view> query;
  std::string path;
  std::string_view scheme = *b->scheme;
  if (r->scheme) {
    scheme = *r->scheme;
    authority = r->authority;
    path = removeDotSegments(r->path);
    query = r->query;
  } else if (r->authority) {
    authority = r->authority;
    path = removeDotSegments(r->path);
    query = r->query;
  } else {
    authority = b->authority;
    if (r->path.empty()) {
      path = std::string(b->path);
      // A line without a path points at the base document itself, so it also takes the base's
      // query unless it brings its own.
      query = r->query ? r->query : b->query;
    } else {
      if (r->path.front() == '/') {
        path = removeDotSegments(r->path);
      } else if (b->authority && b->path.empty()) {
        // A base with a host but no path needs the slash added, or the path would run into the
        // host name.
        path = removeDotSegments("/" + std::string(r->path));
      } else {
        // The line replaces what follows the base's last slash: base path "/lists/a.m3u" and line
        // "../live/1.ts" merge to "/lists/../live/1.ts", which becomes "/live/1.ts".
        const std::size_t slash = b->path.rfind('/');
        std::string merged(slash == std::string_view::npos ? std::string_view() : b->path.substr(0, slash + 1));
        merged.append(r->path);
        path = removeDotSegments(merged);
      }
      query = r->query;
    }
  }
  std::string out(scheme);
  out += ':';
  if (authority) out.append("//").append(*authority);
  out += path;
  if (query) out.append("?").append(*query);
  // The fragment comes from the line alone; the base's is never carried over.
  if (r->fragment) out.append("#").append(*r->fragment);
  return out;
}

std::string extensionOf(std::string_view url) {
  const auto parts = splitUri(url);
  // Working on the path keeps dots in the host or query out of the search. An address that does
  // not split is searched whole.
  return extensionOfPath(parts ? parts->path : url);
}

// Lower-cased text after the last dot, without the dot: "/movie/12.MKV" gives "mkv". Empty when
// there is no dot, nothing follows it, or a slash does, as in "/v1.2/live".
std::string extensionOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot + 1 >= path.size()) return {};
  const std::string_view rest = path.substr(dot + 1);
  if (rest.find('/') != std::string_view::npos) return {};
  std::string lower = toLowerFull(rest);
  int units = 0;
  for (std::size_t i = 0; i < lower.size();) {
    const auto [u, len] = characterAt(lower, i);
    units += u;
    i += len;
  }
  // Longer endings are taken as part of a name rather than an extension. The limit counts UTF-16
  // units, not bytes.
  return units <= 5 ? lower : std::string();
}

// Last part of the path, ignoring trailing slashes, with percent escapes decoded:
// "/vod/Ol%C3%A1.mp4/" gives "Olá.mp4". The segment is cut out before decoding, so an escaped
// slash stays inside it. Incomplete or non-hex escapes are kept as written.
std::string lastPathSegment(std::string_view url) {
  const auto parts = splitUri(url);
  if (!parts) return {};
  std::string_view path = parts->path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string out;
  out.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && hexValue(segment[i + 1]) >= 0 && hexValue(segment[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(segment[i + 1]) * 16 + hexValue(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  // Escapes can decode to bytes that are not UTF-8, such as a lone %E1; the segment is then
  // returned still escaped.
  return core::isWellFormedUtf8(out) ? out : std::string(segment);
}

// The order sets the priority, not the place in the title: "1x02 S03E04" gives season 3, episode
// 4, since the letter marks are searched through the whole title first. The loosest form, with
// season and episode words, comes last.
std::optional<MarcaDeEpisodio> matchSeasonEpisode(std::string_view title) noexcept {
  if (auto m = matchLetterMarks(title, 's')) return m;
  if (auto m = matchLetterMarks(title, 't')) return m;
  if (auto m = matchCrossMarks(title)) return m;
  return matchWordMarks(title);
}

}  // namespace narvo::sources
