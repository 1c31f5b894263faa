/*
 * Turns playlist text into entries, whole or in pieces that can be read apart from one another.
 * m3uPieceCount and m3uPieceCuts choose the pieces, and readM3uPiece walks one of them line by
 * line. Tag lines fill a ReadState; the next usable address line joins that state with its URL
 * into an item and clears it. The state holds views into the playlist text, so that text must stay
 * in place while a piece is read.
 */
#include "app/sources/m3u_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/core/platform/ascii.hpp"
#include "app/sources/entradas_da_lista_m3u.hpp"

namespace narvo::sources {

using core::asciiLower;

// lowerB must already be lower-case, since only a is lowered: "Logo" matches "logo", but "logo"
// does not match "Logo".
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view lowerB) noexcept {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != lowerB[i]) return false;
  }
  return true;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view lowerNeedle) noexcept {
  // Tested first because the unsigned subtraction for last would wrap if the needle were longer
  // than the text.
  if (lowerNeedle.size() > text.size()) return false;
  if (lowerNeedle.empty()) return true;
  // Only where the first byte matches in either case is the rest compared.
  const char first = lowerNeedle[0];
  // In ASCII a capital lies 32 below its small letter: 'l' (108) gives 'L' (76). Any other byte
  // stands for itself.
  const char other = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
  const std::size_t last = text.size() - lowerNeedle.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (text[i] != first && text[i] != other) continue;
    if (equalsIgnoringAsciiCase(text.substr(i, lowerNeedle.size()), lowerNeedle)) return true;
  }
  return false;
}

// Byte length of the UTF-8 character at text[at] (1 for a stray byte).
std::size_t characterLength(std::string_view text, std::size_t at) noexcept {
  const auto c = static_cast<unsigned char>(text[at]);
  // A continuation byte (0x80 to 0xBF) counts as 1, and so does a lead byte whose character would
  // run past the end. at must be less than text.size().
  const std::size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return at + len <= text.size() ? len : 1;
}

std::size_t m3uPieceCount(std::size_t size, std::size_t pieceSize) noexcept {
  // The division rounds down: 2,500 bytes in pieces of 1,000 give 2, and 300 bytes give 0, raised
  // to 1.
  return std::clamp<std::size_t>(pieceSize == 0 ? 1 : size / pieceSize, 1, kMaxM3uPieces);
}

std::vector<std::size_t> m3uPieceCuts(std::string_view all, std::size_t pieces) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < pieces; ++k) {
    // Evenly spaced targets, each moved forward to a usable line: 1,000 bytes in 4 pieces aim at
    // 250, 500 and 750.
    const std::size_t target = all.size() / pieces * k;
    // The cut for an earlier target may lie beyond this one. Skipping keeps the cuts rising, so
    // fewer pieces than asked may come back.
    if (target < cuts.back()) continue;
    std::size_t cut = std::string_view::npos;
    // A target can fall inside a line, so testing starts after the next newline, where a whole
    // line begins. A last line without a newline is not tested, as nothing would follow it.
    for (std::size_t nl = all.find('\n', target); nl != std::string_view::npos && cut == std::string_view::npos;) {
      const std::size_t start = nl + 1;
      nl = all.find('\n', start);
      if (nl == std::string_view::npos) break;
      const std::string_view line = trimM3u(all.substr(start, nl - start));
      if (!line.empty() && line[0] != '#' && hasSchemeAndAuthority(line)) cut = nl + 1;
    }
    // If no line qualifies after this target, none will after a later one. A cut at the very end
    // would only add an empty piece.
    if (cut == std::string_view::npos || cut >= all.size()) break;
    cuts.push_back(cut);
  }
  cuts.push_back(all.size());
  return cuts;
}

namespace {

bool needsLowering(std::string_view text) noexcept {
  // Any non-ASCII byte answers true, since its case is not looked up here; false spares the caller
  // a lowered copy.
  for (unsigned char c : text) {
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// "^\s*(-?\d+(?:\.\d+)?)": the duration and where the rest of the body starts.
std::pair<double, std::size_t> leadingDuration(std::string_view body) noexcept {
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t n = whiteSpaceLengthAt(body, i);
    if (n == 0) break;
    i += n;
  }
  const std::size_t start = i;
  if (i < body.size() && body[i] == '-') ++i;
  const std::size_t digitsStart = i;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
  // Without digits the offset is 0, which leaves the whole body, a lone "-" included, to the
  // attributes.
  if (i == digitsStart) return {-1, 0};
  // The point counts only with a digit after it: " -1.5 x" gives -1.5 and 5, while "12." gives 12
  // and 2.
  if (i + 1 < body.size() && body[i] == '.' && body[i + 1] >= '0' && body[i + 1] <= '9') {
    i += 2;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
  }
  double value = -1;
  // from_chars leaves value untouched when the number is out of range, so the duration then stays
  // -1.
  std::from_chars(body.data() + start, body.data() + i, value);
  return {value, i};
}

struct PendingEntry {
  bool present = false;
  double duration = -1;
  std::string_view title, tvgId, tvgName, tvgLogo, logo, groupTitle, tvgType, type;
};

void readAttributes(std::string_view text, PendingEntry& e) {
  forEachM3uAttribute(text, [&e](std::string_view key, std::string_view value) {
    // The key's length narrows the names to compare. Attributes arrive in line order, so a
    // repeated key overwrites the earlier value, even with an empty one.
    switch (key.size()) {
      case 4:
        if (equalsIgnoringAsciiCase(key, "logo")) e.logo = value;
        else if (equalsIgnoringAsciiCase(key, "type")) e.type = value;
        break;
      case 6:
        if (equalsIgnoringAsciiCase(key, "tvg-id")) e.tvgId = value;
        break;
      case 8:
        if (equalsIgnoringAsciiCase(key, "tvg-name")) e.tvgName = value;
        else if (equalsIgnoringAsciiCase(key, "tvg-logo")) e.tvgLogo = value;
        else if (equalsIgnoringAsciiCase(key, "tvg-type")) e.tvgType = value;
        break;
      case 11:
        if (equalsIgnoringAsciiCase(key, "group-title")) e.groupTitle = value;
        break;
      default:
        break;
    }
  });
}

// The scheme a text starts with ("x:" before any "/", "?" or "#"), or "".
std::string_view schemeOf(std::string_view text) noexcept {
  // A plain loop: find_first_of runs a memchr over its set for every byte of the text.
  std::size_t stop = 0;
  while (stop < text.size() && text[stop] != ':' && text[stop] != '/' && text[stop] != '?' && text[stop] != '#') ++stop;
  if (stop == text.size() || text[stop] != ':' || stop == 0) return {};
  const std::string_view scheme = text.substr(0, stop);
  if (!((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) return {};
  for (char c : scheme) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return {};
  }
  return scheme;
}

std::string_view firstNonEmpty(std::string_view a, std::string_view b) noexcept { return a.empty() ? b : a; }

// The reader's state between lines: the header, the #EXTGRP and the #EXTINF waiting for their
// address line.
struct ReadState {
  bool headerSeen = false;
  std::string_view pendingGroup;
  PendingEntry pending;
};

void readTagLine(std::string_view line, ReadState& s, ListaM3uLida& out) {
  if (line.size() < 7) return;
  const std::string_view tag = line.substr(0, 7);
  if (equalsIgnoringAsciiCase(tag, "#extm3u")) {
    // Only the first header of a piece sets the guide address.
    if (!s.headerSeen) {
      s.headerSeen = true;
      out.guideUrl = guideUrlFromHeader(parseM3uAttributes(line.substr(7)));
    }
  } else if (equalsIgnoringAsciiCase(tag, "#extinf")) {
    // One whole character after the tag, normally ":", is skipped, so body cannot start inside a
    // multi-byte character.
    const std::string_view body = line.size() > 7 ? line.substr(7 + characterLength(line, 7)) : std::string_view();
    const auto [duration, rest] = leadingDuration(body);
    const std::string_view afterDuration = body.substr(rest);
    const std::ptrdiff_t comma = findTitleComma(afterDuration);
    // A second #EXTINF replaces the first. pendingGroup is left alone, so an #EXTGRP counts on
    // either side of the #EXTINF.
    s.pending = PendingEntry{};
    s.pending.present = true;
    s.pending.duration = duration;
    readAttributes(comma < 0 ? afterDuration : afterDuration.substr(0, static_cast<std::size_t>(comma)), s.pending);
    if (comma >= 0) s.pending.title = trimM3u(afterDuration.substr(static_cast<std::size_t>(comma) + 1));
  } else if (equalsIgnoringAsciiCase(tag, "#extgrp")) {
    const std::size_t colon = line.find(':');
    s.pendingGroup = colon == std::string_view::npos ? std::string_view() : trimM3u(line.substr(colon + 1));
  }
}

// The entry of an address line with what is pending, unless the address is empty or of a
// scheme the player does not take.
void readAddressLine(std::string_view line, std::optional<std::string_view> baseUri, ReadState& s, ListaM3uLida& out) {
  // A line with a scheme of its own keeps it whatever the base; resolving could not change it.
  const std::string_view ownScheme = schemeOf(line);
  std::string resolved;
  std::string_view url;
  // A scheme that cannot be played skips resolving too: without a base it would come back as ""
  // and not be counted as dropped.
  if ((!ownScheme.empty() && !isPlayableScheme(ownScheme)) || hasSchemeAndAuthority(line)) {
    url = line;
  } else {
    resolved = resolveEntryUrl(line, baseUri);
    url = resolved;
  }
  // Title, attributes and group stay pending for the next address line; only the duration is
  // reset. That is why m3uPieceCuts accepts only addresses with their own "//".
  if (url.empty()) {
    s.pending.duration = -1;
    return;
  }
  const std::string_view scheme = schemeOf(url);
  if (!isPlayableScheme(scheme)) {
    if (out.droppedEntries++ == 0) out.firstDroppedScheme = std::string(scheme.substr(0, 16));
    s.pendingGroup = {};
    s.pending = PendingEntry{};
    return;
  }
  const PendingEntry& p = s.pending;
  ItemDaListaM3u item;
  item.url = url;
  item.group = firstNonEmpty(p.groupTitle, s.pendingGroup);
  // The title falls back from the text after the comma to tvg-name, then the last path segment,
  // then the whole URL.
  item.title = firstNonEmpty(p.title, p.tvgName);
  const std::string segment = item.title.empty() ? lastPathSegment(url) : std::string();
  if (item.title.empty()) item.title = trimM3u(segment);
  if (item.title.empty()) item.title = url;
  item.tvgId = p.tvgId;
  item.logo = firstNonEmpty(p.tvgLogo, p.logo);
  item.type = firstNonEmpty(p.tvgType, p.type);
  const std::string lowered = needsLowering(item.type) ? toLowerFull(item.type) : std::string();
  if (!lowered.empty()) item.type = lowered;
  item.duration = p.present ? p.duration : -1;
  out.items.push_back(item);
  s.pendingGroup = {};
  s.pending = PendingEntry{};
}

}  // namespace

bool readM3uPiece(std::string_view all, std::size_t begin, std::size_t end, std::optional<std::string_view> baseUri,
               ListaM3uLida& out) {
  const std::string_view piece = all.substr(begin, end - begin);
  // About two lines per entry.
  std::size_t lines = 0;
  for (const char *p = piece.data(), *stop = p + piece.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', stop - p))); ++p) {
    ++lines;
  }
  out.items.reserve(lines / 2 + 1);
  ReadState s;
  for (std::size_t pos = 0; pos < piece.size();) {
    const std::size_t nl = piece.find('\n', pos);
    const std::size_t lineEnd = nl == std::string_view::npos ? piece.size() : nl;
    // Trimming also removes the "\r" of a CRLF ending and a leading U+FEFF, which would otherwise
    // hide the "#".
    const std::string_view line = trimM3u(piece.substr(pos, lineEnd - pos));
    pos = nl == std::string_view::npos ? piece.size() : nl + 1;
    if (line.empty()) continue;
    if (line[0] == '#') {
      readTagLine(line, s, out);
    } else {
      readAddressLine(line, baseUri, s, out);
    }
  }
  return s.headerSeen;
}

std::optional<std::string_view> usableM3uBase(std::optional<std::string_view> base) {
  if (base) {
    if (auto parts = splitUri(*base); parts && parts->scheme) return base;
  }
  return std::nullopt;
}

}  // namespace narvo::sources
