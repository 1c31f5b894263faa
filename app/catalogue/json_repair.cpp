/*
 * Finds where a text stops being strict JSON and uses that offset to steer the repairs.
 * jsonErrorOffset is the one judge of validity: tryDecodeObject accepts what it passes,
 * insertMissingCharAt measures its candidates with it, and decodeObjectsAroundError splits,
 * sanitises or inserts according to the place it reports. recoverNumRecords and
 * extractObjectsByBraces first cut a damaged list into pieces and save each one separately, so a
 * bad record need not cost the others. No state outlives a call, but returned views point into the
 * caller's text, which must stay alive while they are used.
 */
#include "app/catalogue/json_repair.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace narvo::catalogue {

namespace {

constexpr std::size_t kMaxDepth = 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isHexQuadAt(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return false;
  for (std::size_t k = 0; k < 4; ++k)
    if (!isHex(s[at + k])) return false;
  return true;
}

// Scans the string whose opening quote is at i; leaves i after the closing quote. Returns the
// error offset, if any.
std::optional<std::size_t> scanString(std::string_view s, std::size_t& i) {
  const std::size_t n = s.size();
  ++i;
  for (;;) {
    // Plain bytes in bulk.
    while (i < n) {
      // Unsigned, because where char is signed the bytes of a multi-byte UTF-8 character would be
      // negative and pass for control characters. Such bytes are accepted without checking the
      // encoding.
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i;
    }
    if (i >= n) return n;
    char c = s[i];
    if (c == '"') {
      ++i;
      return std::nullopt;
    }
    if (c != '\\') return i;  // a raw control character
    if (i + 1 >= n) return n;
    char e = s[i + 1];
    if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
      i += 2;
    } else if (e == 'u') {
      for (std::size_t k = 0; k < 4; ++k) {
        if (i + 2 + k >= n) return n;
        if (!isHex(s[i + 2 + k])) return i + 2 + k;
      }
      i += 6;
    } else {
      return i + 1;
    }
  }
}

// Expects i on a "-" or a digit and leaves it after the number; what follows the number is for the
// caller to judge.
std::optional<std::size_t> scanNumber(std::string_view s, std::size_t& i) {
  const std::size_t n = s.size();
  if (s[i] == '-') ++i;
  if (i >= n) return n;
  // A leading zero ends the integer part, so "012" scans as 0 and jsonErrorOffset then fails at
  // offset 1, on the stray 1.
  if (s[i] == '0') {
    ++i;
  } else if (isDigit(s[i])) {
    while (i < n && isDigit(s[i])) ++i;
  } else {
    return i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (i >= n) return n;
    if (!isDigit(s[i])) return i;
    while (i < n && isDigit(s[i])) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= n) return n;
    if (!isDigit(s[i])) return i;
    while (i < n && isDigit(s[i])) ++i;
  }
  return std::nullopt;
}

// The result views either text or storage, so both must outlive it; storage is filled only when
// there is a NUL to drop.
std::string_view withoutNul(std::string_view text, std::string& storage) {
  if (std::memchr(text.data(), '\0', text.size()) == nullptr) return text;
  storage.clear();
  storage.reserve(text.size());
  for (char c : text)
    if (c != '\0') storage += c;
  return storage;
}

}  // namespace

// A state machine with its own stack of open brackets instead of recursion, so deep nesting cannot
// exhaust the call stack. Each round skips blanks, then either consumes something or returns.
std::optional<std::size_t> jsonErrorOffset(std::string_view s) {
  enum class Mode { value, key, after };
  const std::size_t n = s.size();
  std::size_t i = 0;
  std::vector<char> stack;
  Mode mode = Mode::value;
  for (;;) {
    while (i < n && isBlank(s[i])) ++i;
    switch (mode) {
      case Mode::value: {
        if (i >= n) return n;
        char c = s[i];
        if (c == '{' || c == '[') {
          if (stack.size() >= kMaxDepth) return i;
          ++i;
          while (i < n && isBlank(s[i])) ++i;
          // Empty containers are closed here and never pushed, because value mode rejects "]" and
          // key mode rejects "}". That same strictness makes a trailing comma fail at the closer:
          // "[1,]" gives offset 3.
          if (i < n && s[i] == (c == '{' ? '}' : ']')) {
            ++i;
            mode = Mode::after;
          } else {
            stack.push_back(c);
            mode = c == '{' ? Mode::key : Mode::value;
          }
        } else if (c == '"') {
          if (auto e = scanString(s, i)) return e;
          mode = Mode::after;
        } else if (c == '-' || isDigit(c)) {
          if (auto e = scanNumber(s, i)) return e;
          mode = Mode::after;
        } else {
          const char* word = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
          if (!word) return i;
          // Fails at the first letter that differs, so "nulx" gives offset 3, and a word cut short
          // gives the text's length.
          for (std::size_t k = 0; word[k]; ++k, ++i) {
            if (i >= n) return n;
            if (s[i] != word[k]) return i;
          }
          mode = Mode::after;
        }
        break;
      }
      case Mode::key:
        if (i >= n) return n;
        if (s[i] != '"') return i;
        if (auto e = scanString(s, i)) return e;
        while (i < n && isBlank(s[i])) ++i;
        if (i >= n) return n;
        if (s[i] != ':') return i;
        ++i;
        mode = Mode::value;
        break;
      case Mode::after: {
        if (stack.empty()) {
          // A second value after a complete one fails at its first byte. decodeObjectsAroundError
          // relies on this to split joined objects: {"a":1}{"b":2} gives 7, the length of the
          // first.
          if (i < n) return i;
          return std::nullopt;
        }
        if (i >= n) return n;
        char c = s[i];
        if (c == ',') {
          ++i;
          mode = stack.back() == '{' ? Mode::key : Mode::value;
        } else if ((c == '}' && stack.back() == '{') || (c == ']' && stack.back() == '[')) {
          ++i;
          stack.pop_back();
        } else {
          return i;
        }
        break;
      }
    }
  }
}

std::string_view trimJsonText(std::string_view text) {
  auto blankAt = [&](std::size_t i) -> std::size_t {  // width of a blank at i, 0 if none
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) return 2;
    return 0;
  };
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t w = blankAt(a);
    if (!w) break;
    a += w;
  }
  std::size_t e = text.size();
  while (e > a) {
    unsigned char c = static_cast<unsigned char>(text[e - 1]);
    // Going backwards, 0xA0 counts as half of an NBSP only when 0xC2 stands before it inside the
    // remaining range; alone it may end another character, such as "à" (C3 A0), which must stay
    // whole.
    if (c == ' ' || (c >= '\t' && c <= '\r')) --e;
    else if (c == 0xA0 && e - 1 > a && static_cast<unsigned char>(text[e - 2]) == 0xC2) e -= 2;
    else break;
  }
  return text.substr(a, e - a);
}

std::optional<std::string_view> extractJsonSpan(std::string_view text) {
  std::size_t brace = text.find('{'), bracket = text.find('[');
  // npos is the largest size_t, so min picks whichever opener exists. For the closers below max
  // would pick npos instead, hence the explicit tests.
  std::size_t a = std::min(brace, bracket);
  if (a == std::string_view::npos) return std::nullopt;
  std::size_t closeBrace = text.rfind('}'), closeBracket = text.rfind(']');
  std::size_t e = closeBrace == std::string_view::npos ? closeBracket
                  : closeBracket == std::string_view::npos ? closeBrace
                                                          : std::max(closeBrace, closeBracket);
  if (e == std::string_view::npos || a >= e) return std::nullopt;
  return trimJsonText(text.substr(a, e - a + 1));
}

std::string escapeRawControlChars(std::string_view s) {
  std::string out;
  bool changed = false;
  bool inString = false;
  // Copies lazily: nothing is allocated until the first replacement.
  std::size_t copiedUpTo = 0;
  auto replace = [&](std::size_t at, std::size_t width, std::string_view with) {
    if (!changed) {
      out.reserve(s.size() + 64);
      changed = true;
    }
    out.append(s.substr(copiedUpTo, at - copiedUpTo));
    out.append(with);
    copiedUpTo = at + width;
  };
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    char c = s[i];
    if (!inString) {
      if (c == '"') inString = true;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      char e = i + 1 < n ? s[i + 1] : '\0';
      // A complete escape is skipped as a unit; otherwise the second backslash of a valid pair
      // would be taken for the start of a new escape, or an escaped quote for the end of the
      // string.
      if (i + 1 < n && e == 'u' && isHexQuadAt(s, i + 2)) {
        i += 6;
      } else if (i + 1 < n && (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                               e == 't')) {
        i += 2;
      } else {
        // For example "C:\dir" becomes "C:\\dir". Only the backslash is consumed, so a raw line
        // feed right after it is still escaped on the next round.
        replace(i, 1, "\\\\");
        ++i;  // the next character is looked at normally
      }
    } else if (static_cast<unsigned char>(c) < 0x20) {
      replace(i, 1, c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "");
      ++i;
    } else {
      ++i;
    }
  }
  if (!changed) return std::string(s);
  out.append(s.substr(copiedUpTo));
  return out;
}

std::string removeTrailingCommas(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (inString) {
      out += c;
      // The escaped byte is copied along with its backslash, so \" does not end the string and
      // expose the commas after it.
      if (c == '\\' && i + 1 < n) {
        out += s[++i];
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == ']' || c == '}') {
      // Every comma that only blanks separate from this closer goes; the blanks stay.
      std::size_t end = out.size();
      // Works on the output already written, and repeats so that a run of commas goes too: "[1, ,
      // ]" loses both and keeps its blanks. It also turns "[,]" into "[]".
      for (;;) {
        std::size_t k = end;
        while (k > 0 && isBlank(out[k - 1])) --k;
        if (k == 0 || out[k - 1] != ',') break;
        out.erase(k - 1, 1);
        end = k - 1;
      }
    }
    out += c;
  }
  return out;
}

std::string sanitiseJsonText(std::string_view text) {
  std::string storage;
  std::string_view clean = withoutNul(text, storage);
  return removeTrailingCommas(escapeRawControlChars(removeTrailingCommas(clean)));
}

std::optional<std::string> insertMissingCharAt(std::string_view text, std::optional<std::size_t> offset) {
  if (!offset) return std::nullopt;
  // An offset past the end is clamped, so a text that ends too early gets its missing character
  // appended.
  std::size_t p = std::min(*offset, text.size());
  for (std::size_t back = 0; back <= 2 && back <= p; ++back) {
    std::size_t at = p - back;
    for (char c : {'"', ',', ':', '}', ']'}) {
      std::string candidate;
      candidate.reserve(text.size() + 1);
      candidate.append(text.substr(0, at));
      candidate += c;
      candidate.append(text.substr(at));
      auto error = jsonErrorOffset(candidate);
      // The insertion itself shifts the old fault by one byte, so only an error beyond p + 1 is
      // progress. For {"a" 1} the error is at 5; a quote or comma there still fails at 5, while
      // ":" makes the text valid and is returned. Each candidate costs a scan from the start, at
      // most 15 per call.
      if (!error || *error > p + 1) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> tryDecodeObject(std::string_view text) {
  std::string_view t = trimJsonText(text);
  if (t.empty() || t.front() != '{' || jsonErrorOffset(t)) return std::nullopt;
  return t;
}

// Each try takes the first remedy that applies: split at the error, sanitise, then insert one
// character. A text that is valid but not an object, such as a list, yields nothing.
std::vector<std::string> decodeObjectsAroundError(std::string_view text, int depth) {
  std::string current(text);
  bool sanitised = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto error = jsonErrorOffset(current);
    if (!error) {
      std::string_view t = trimJsonText(current);
      if (!t.empty() && t.front() == '{') return {std::string(t)};
      return {};
    }
    std::size_t o = *error;
    // An error at the very start or end leaves no split with text on both sides. The depth test
    // bounds the recursion; past it only sanitising and inserting remain.
    if (depth < 3 && o > 0 && o < current.size()) {
      if (auto head = tryDecodeObject(std::string_view(current).substr(0, o))) {
        std::vector<std::string> out{std::string(*head)};
        std::size_t r = o;
        while (r < current.size() && std::isspace(static_cast<unsigned char>(current[r]))) ++r;
        // One comma between the objects is skipped, since the rest could not be valid JSON with it
        // in front. Without a comma the rest starts at the error itself.
        if (r < current.size() && current[r] == ',') {
          ++r;
          while (r < current.size() && std::isspace(static_cast<unsigned char>(current[r]))) ++r;
        } else {
          r = o;
        }
        auto rest = decodeObjectsAroundError(std::string_view(current).substr(r), depth + 1);
        for (auto& object : rest) out.push_back(std::move(object));
        return out;
      }
    }
    // Sanitising that changes nothing falls through to the insertion in the same try. It happens
    // at most once, and not at all after an insertion.
    if (!sanitised) {
      std::string clean = sanitiseJsonText(current);
      if (clean != current) {
        current = std::move(clean);
        sanitised = true;
        continue;
      }
    }
    auto inserted = insertMissingCharAt(current, o);
    if (!inserted) return {};
    current = std::move(*inserted);
    sanitised = true;
  }
  return {};
}

std::vector<std::string> recoverNumRecords(std::string_view s) {
  std::vector<std::size_t> starts;
  const std::size_t n = s.size();
  for (std::size_t at = s.find('{'); at != std::string_view::npos; at = s.find('{', at + 1)) {
    std::size_t i = at + 1;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // The closing quote is part of the comparison, so {"number": is no record start. i never
    // passes n, as compare would throw for a position beyond the end.
    if (s.compare(i, 5, "\"num\"") != 0) continue;
    i += 5;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < n && s[i] == ':') starts.push_back(at);
  }
  if (starts.size() < 3) return {};
  std::vector<std::string> rows;
  rows.reserve(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    bool last = k + 1 == starts.size();
    // A piece runs up to the next record start, so it still carries the separating comma, removed
    // below. Text before the first start is dropped.
    std::string_view piece = s.substr(starts[k], (last ? n : starts[k + 1]) - starts[k]);
    piece = trimJsonText(piece);
    if (last) {
      // The last piece runs to the end of the text, so whatever follows its final "}", such as the
      // list's "]", is cut off.
      if (std::size_t close = piece.rfind('}'); close != std::string_view::npos) piece = piece.substr(0, close + 1);
    } else if (!piece.empty() && piece.back() == ',') {
      piece.remove_suffix(1);
    }
    // The common case, a whole record, without the copies of the recovery.
    if (auto object = tryDecodeObject(piece)) {
      rows.emplace_back(*object);
      continue;
    }
    for (auto& object : decodeObjectsAroundError(piece)) rows.push_back(std::move(object));
  }
  return rows;
}

std::vector<std::string> extractObjectsByBraces(std::string_view text) {
  // Without a usable span the whole text is scanned. The span drops any wrapping text and a
  // cut-off tail: [{"a":1},{"b": is reduced to [{"a":1}, which still gives its object.
  std::string_view source = extractJsonSpan(text).value_or(text);
  std::vector<std::string> out;
  const std::size_t n = source.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t open = source.find('{', i);
    if (open == std::string_view::npos) break;
    int depth = 1;
    bool inString = false, escape = false;
    std::size_t j = open + 1;
    // Braces inside strings do not count. The loop leaves j one past the matching "}", which is
    // both the end of the capture and the next starting point, so nested objects are not returned
    // separately.
    for (; j < n && depth > 0; ++j) {
      char c = source[j];
      if (escape) {
        escape = false;
      } else if (c == '\\') {
        escape = true;
      } else if (c == '"') {
        inString = !inString;
      } else if (!inString) {
        if (c == '{') ++depth;
        else if (c == '}') --depth;
      }
    }
    if (depth > 0) break;  // the last capture never closed
    std::string clean = sanitiseJsonText(source.substr(open, j - open));
    // The object is a view into clean, so it is copied out before clean goes. A capture that still
    // fails to parse is skipped and the scan goes on after it.
    if (auto object = tryDecodeObject(clean)) out.emplace_back(*object);
    i = j;
  }
  return out;
}

}  // namespace narvo::catalogue
