/*
 * Builds and rewrites picture addresses: it swaps the size segment of TMDB addresses, turns bare
 * paths into full ones and picks the first usable entry of a value. A small address parser
 * underneath decides what counts as a web address and which host it names. The pixel ratio and
 * base address are process-wide values without a lock, read by the overloads that don't take them
 * as arguments, so they must be set before those overloads give matching results.
 */
#include "app/sources/picture_urls.hpp"

#include <cctype>
#include <cmath>
#include <regex>

namespace narvo::sources {
namespace {

double gPixelRatio = 1.0;
// Built on the first call, so it is ready even when used during static initialisation.
std::string& baseUrlStore() {
  static std::string url;
  return url;
}

constexpr std::string_view kWebImagePrefix = "/api/web/image/";

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct Parts {
  std::string scheme;
  std::string host;
};

// Scheme and host of an absolute address, or nullopt when it does not parse as one.
std::optional<Parts> parseAbsolute(std::string_view url) {
  // The first colon must end a valid scheme: "/a:b" fails because "/" is no letter.
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  // Spaces and control characters are refused anywhere in the address; the unsigned cast lets
  // bytes from 0x80 up pass.
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20) return std::nullopt;
  }
  Parts parts{lower(scheme), {}};
  std::string_view rest = url.substr(colon + 1);
  // An address such as "mailto:x" parses with an empty host, so callers that need a host must test
  // for it.
  if (rest.substr(0, 2) != "//") return parts;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Cuts at the last "@", so "u:p@Host:80" leaves "Host:80" and finally "host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // Tested before the port, since the colons inside a bracketed IPv6 host are not port separators.
  // The brackets stay in the result.
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(0, close + 1);
  } else if (auto c = host.find(':'); c != std::string_view::npos) {
    for (char d : host.substr(c + 1)) {
      if (!std::isdigit(static_cast<unsigned char>(d))) return std::nullopt;
    }
    host = host.substr(0, c);
  }
  parts.host = lower(host);
  return parts;
}

bool isWebAddress(std::string_view url) {
  auto parts = parseAbsolute(url);
  return parts && !parts->host.empty() && (parts->scheme == "http" || parts->scheme == "https");
}

// Takes physical pixels. Each limit lies a little above the width it selects, accepting slight
// enlargement: 360 still gives w342, 361 gives w500.
std::string tmdbSizeFor(double px) {
  if (px <= 120) return "w92";
  if (px <= 200) return "w154";
  if (px <= 260) return "w185";
  if (px <= 360) return "w342";
  if (px <= 560) return "w500";
  return "w780";
}

std::string resolveAgainst(std::string_view base, std::string_view path) {
  std::string joined(base);
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  // A base with a path keeps only its origin: the picture path is absolute.
  if (auto parts = parseAbsolute(joined); parts && !parts->host.empty()) {
    auto schemeEnd = joined.find("//") + 2;
    auto pathStart = joined.find_first_of("/?#", schemeEnd);
    if (pathStart != std::string::npos) joined.resize(pathStart);
  }
  return joined + std::string(path);
}

}  // namespace

// NaN, infinity, zero and negative ratios fall back to 1.
void setPictureDevicePixelRatio(double ratio) { gPixelRatio = (std::isfinite(ratio) && ratio > 0) ? ratio : 1.0; }
double pictureDevicePixelRatio() { return gPixelRatio; }
void setPictureBaseUrl(std::string baseUrl) { baseUrlStore() = std::move(baseUrl); }
const std::string& pictureBaseUrl() { return baseUrlStore(); }

std::string replaceTmdbSizeSegment(std::string_view url, std::string_view size) {
  // Compiled once, on the first call.
  static const std::regex pattern("/t/p/(w\\d+|original)/");
  // The match holds iterators into this copy, which must therefore outlive it.
  std::string text(url);
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return text;
  return text.substr(0, match.position(0)) + "/t/p/" + std::string(size) + "/" +
         text.substr(match.position(0) + match.length(0));
}

bool isTmdbImageUrl(std::string_view url) {
  return url.find(kTmdbImageHost) != std::string_view::npos || url.find(kTmdbMediaHost) != std::string_view::npos;
}

std::string resizeTmdbImageUrl(std::string_view url, double width, double pixelRatio) {
  // Written as !(width > 0) so that NaN also returns the address unchanged. With width 150 and
  // ratio 2, 300 pixels select w342.
  if (url.find(kTmdbImageHost) == std::string_view::npos || !(width > 0)) return std::string(url);
  return replaceTmdbSizeSegment(url, tmdbSizeFor(width * pixelRatio));
}

std::string resizeTmdbImageUrl(std::string_view url, double width) {
  return resizeTmdbImageUrl(url, width, gPixelRatio);
}

std::string largeTmdbBackdropUrl(std::string_view url) {
  auto parts = parseAbsolute(url);
  // Compares the parsed, lower-cased host, so the name appearing in a path or query doesn't count.
  if (!parts || parts->host != kTmdbImageHost) return std::string(url);
  return replaceTmdbSizeSegment(url, "w1280");
}

std::optional<std::string> trendingBackdropUrl(const std::optional<std::string>& backdropPath) {
  if (!backdropPath || backdropPath->empty()) return std::nullopt;
  const std::string& path = *backdropPath;
  // A web image path is returned still relative, unlike in firstUsableImageUrl, which resolves it.
  if (path.starts_with(kWebImagePrefix) || isWebAddress(path)) return path;
  // No slash is inserted, so the path must bring its own.
  return "https://" + std::string(kTmdbImageHost) + "/t/p/w1280" + path;
}

std::optional<std::string> firstUsableImageUrl(const engine::EncodableValue& value, std::string_view baseUrl) {
  auto usable = [&](const engine::EncodableValue& element) -> std::optional<std::string> {
    const auto* text = std::get_if<std::string>(&element);
    if (!text) return std::nullopt;
    std::string_view t = trim(*text);
    if (t.empty()) return std::nullopt;
    // Must precede the general "/" test, which would otherwise turn this path into a TMDB address.
    if (t.starts_with(kWebImagePrefix)) return resolveAgainst(baseUrl, t);
    // "//host/x" is excluded here and then fails isWebAddress too, having no scheme.
    if (t.starts_with("/") && !t.starts_with("//")) {
      return "https://" + std::string(kTmdbImageHost) + "/t/p/w1280" + std::string(t);
    }
    if (isWebAddress(t)) return std::string(t);
    return std::nullopt;
  };
  if (const auto* list = std::get_if<engine::EncodableList>(&value)) {
    // List order decides; a nested list is not text and is skipped.
    for (const auto& element : *list) {
      if (auto url = usable(element)) return url;
    }
    return std::nullopt;
  }
  return usable(value);
}

std::optional<std::string> firstUsableImageUrl(const engine::EncodableValue& value) {
  return firstUsableImageUrl(value, baseUrlStore());
}

}  // namespace narvo::sources
