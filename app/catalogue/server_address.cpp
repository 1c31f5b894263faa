/*
 * Turns a typed or pasted address into one normal form and derives the rest from it: validity,
 * login details and the base address of a server. normalizeServerUrl comes first in those
 * functions because parseUri is then given a text that has a scheme. Only httpFallbackUrl takes
 * its address as it stands. The helpers above test single characters or segments, hold no state
 * and answer false or 0 on empty input.
 */
#include "app/catalogue/server_address.hpp"

#include <array>
#include <vector>

#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"

namespace narvo::catalogue {

namespace {

// Length of a leading "scheme://", 0 when there is none.
std::size_t schemePrefixLength(std::string_view text) {
  if (text.empty() || !isAsciiLetter(text.front())) return 0;
  std::size_t i = 1;
  while (i < text.size() && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]) || text[i] == '+' || text[i] == '-' ||
                             text[i] == '.'))
    ++i;
  return text.substr(i).starts_with("://") ? i + 3 : 0;
}

bool hasAcceptedLength(std::string_view text) {
  const std::size_t length = characterCount(text);
  return length >= 1 && length <= kMaxAddressLength;
}

bool isPlainHostName(std::string_view host) {
  for (char c : host)
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '.' && c != '_' && c != '-') return false;
  return !host.empty();
}

bool isIpv6Text(std::string_view host) {
  for (char c : host)
    if (!isAsciiDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.') return false;
  return !host.empty();
}

// "^\d+(\.\w+)?$": a stream id with an optional extension.
bool isStreamFileName(std::string_view segment) {
  // "123" and "123.m3u8" pass; "123." fails for its empty extension and "12a" because the digits
  // must run up to the dot or the end.
  std::size_t i = 0;
  while (i < segment.size() && isAsciiDigit(segment[i])) ++i;
  if (i == 0) return false;
  if (i == segment.size()) return true;
  if (segment[i] != '.' || i + 1 == segment.size()) return false;
  for (++i; i < segment.size(); ++i)
    if (!isAsciiLetter(segment[i]) && !isAsciiDigit(segment[i]) && segment[i] != '_') return false;
  return true;
}

// Both lists must stay in lower case: callers lower the segment before isOneOf compares it
// exactly.
constexpr std::array<std::string_view, 6> kStreamKinds = {"live", "movie", "series", "playlist", "get", "timeshift"};
constexpr std::array<std::string_view, 5> kScriptNames = {"player_api.php", "get.php", "xmltv.php", "panel_api.php",
                                                          "index.php"};

template <std::size_t N>
bool isOneOf(const std::string& text, const std::array<std::string_view, N>& names) {
  for (auto name : names)
    if (text == name) return true;
  return false;
}

}  // namespace

std::string normalizeServerUrl(std::string_view text) {
  const std::string_view trimmed = trimText(text);
  if (trimmed.empty()) return {};
  const std::size_t prefix = schemePrefixLength(trimmed);
  if (prefix == 0) return "http://" + std::string(trimmed);
  return asciiLower(trimmed.substr(0, prefix)) + std::string(trimmed.substr(prefix));
}

bool isValidServerAddress(std::string_view text) {
  const std::string normalized = normalizeServerUrl(text);
  if (!hasAcceptedLength(normalized)) return false;
  const auto parts = parseUri(normalized);
  return parts && !parts->host.empty();
}

std::optional<std::string> validatedPlaylistUrl(std::string_view text) {
  std::string normalized = normalizeServerUrl(text);
  if (!hasAcceptedLength(normalized)) return std::nullopt;
  const auto parts = parseUri(normalized);
  if (!parts || parts->host.empty()) return std::nullopt;
  if (parts->scheme != "http" && parts->scheme != "https") return std::nullopt;
  const bool hostOk = parts->isIpv6Host() ? isIpv6Text(parts->host) : isPlainHostName(parts->host);
  if (!hostOk) return std::nullopt;
  return normalized;
}

std::optional<XtreamLinkParts> parseXtreamLink(std::string_view text) {
  const auto parts = parseUri(normalizeServerUrl(text));
  if (!parts || parts->host.empty()) return std::nullopt;
  XtreamLinkParts link{parts->origin(), {}, {}};

  // The query is tried before the path. Both values must be present and non-empty, else neither is
  // used and the path decides.
  auto username = parts->queryValue("username");
  auto password = parts->queryValue("password");
  if (username && password && !username->empty() && !password->empty()) {
    link.username = std::move(*username);
    link.password = std::move(*password);
    return link;
  }
  const std::vector<std::string> segments = parts->pathSegments();
  // A leading kind shifts the credentials by one: "/live/u/p/12.ts" gives u and p. This must
  // precede the next rule, which would read "/live/u/12.ts" as user "live".
  if (segments.size() >= 3 && isOneOf(asciiLower(segments[0]), kStreamKinds)) {
    link.username = segments[1];
    link.password = segments[2];
    return link;
  }
  // Without a kind word the shape is the only clue, so exactly three segments are required and the
  // last must look like a stream id: "/u/p/12.ts".
  if (segments.size() == 3 && isStreamFileName(segments[2])) {
    link.username = segments[0];
    link.password = segments[1];
    return link;
  }
  return std::nullopt;
}

std::string serverBaseUrl(std::string_view text) {
  std::string normalized = normalizeServerUrl(text);
  const auto parts = parseUri(normalized);
  if (!parts || parts->host.empty()) return normalized;
  std::vector<std::string> segments = parts->rawPathSegments();
  // Every script name and blank at the end goes at once, so that the base of a base is itself:
  // a blank last segment would leave a "/" that the trim below cannot reach.
  auto endsInScriptOrBlank = [&] {
    if (segments.empty()) return false;
    const std::string& last = segments.back();
    // Decoded only for the comparison, so "get%2Ephp" counts as a script while the segments that
    // stay keep their escapes. "/panel/get.php/index.php" shrinks to "/panel"; a script name
    // before another segment stays.
    return trimText(last).empty() || isOneOf(asciiLower(std::string(trimText(percentDecode(last)))), kScriptNames);
  };
  while (endsInScriptOrBlank()) segments.pop_back();
  std::string base = parts->origin();
  for (const auto& segment : segments) base += "/" + segment;
  // A blank at the end of the last segment would end the address: trimmed, the base is
  // already in its normal form.
  return std::string(trimText(base));
}

std::optional<std::string> httpFallbackUrl(std::string_view address) {
  const auto parts = parseUri(address);
  if (!parts || parts->scheme != "https") return std::nullopt;
  // parseUri only accepts a scheme that opens the text, so its five letters come first.
  return "http" + std::string(address.substr(5));
}

}  // namespace narvo::catalogue
