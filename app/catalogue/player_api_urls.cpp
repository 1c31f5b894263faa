/*
 * Builds player_api addresses and takes apart those of the pseudo host. linkAccountPseudoBase puts
 * the encoded account id in the path, and parsePseudoHostUrl decodes it from there again. The host
 * test and the parser share one split of a URL into its authority and the rest.
 */
#include "app/catalogue/player_api_urls.hpp"

#include <cctype>

#include "app/core/net/http_headers.hpp"

namespace narvo::catalogue {

namespace {

// Start of the authority and of the path of an absolute URL.
std::string_view authorityOf(std::string_view url, std::string_view& rest) {
  std::size_t scheme = url.find("://");
  std::string_view after = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  std::size_t end = after.find_first_of("/?#");
  rest = end == std::string_view::npos ? std::string_view() : after.substr(end);
  return after.substr(0, end);
}

}  // namespace

std::string linkAccountPseudoBase(std::string_view accountId) {
  return "http://" + std::string(kLinkAccountPseudoHost) + "/" + core::percentEncode(accountId);
}

bool isLinkAccountPseudoHost(std::string_view url) {
  std::string_view rest;
  std::string_view authority = authorityOf(url, rest);
  // User info is cut at the last "@" before the port is cut at the first ":", because
  // "user:pass@host:80" has a colon on both sides.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
  return core::equalsIgnoringCase(authority, kLinkAccountPseudoHost);
}

bool hasNoCacheHeader(const core::HttpHeaders& headers) {
  for (const auto& [name, value] : headers.fields()) {
    // A cache-control field without "no-cache" does not end the search, since the header may be
    // repeated. The value is searched as a whole, so "max-age=0, No-Cache" counts.
    if (!core::equalsIgnoringCase(name, "cache-control")) continue;
    std::string lower;
    // The cast to unsigned char is needed: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("no-cache") != std::string::npos) return true;
  }
  return false;
}

std::string playerApiUrl(std::string_view base, std::string_view username, std::string_view password,
                         std::string_view action, const std::map<std::string, std::string>& extra) {
  std::string url = std::string(base) + "/player_api.php?" + credentialsQuery(username, password);
  if (!action.empty()) url += "&action=" + core::percentEncode(action);
  // The map makes the order of the extra parameters their key order, whatever order the caller
  // listed them in.
  for (const auto& [key, value] : extra) url += "&" + core::percentEncode(key) + "=" + core::percentEncode(value);
  return url;
}

std::string seriesInfoUrl(std::string_view base, std::string_view username, std::string_view password,
                          std::string_view seriesId) {
  return playerApiUrl(base, username, password, "get_series_info", {{"series_id", std::string(seriesId)}});
}

std::string vodInfoUrl(std::string_view base, std::string_view username, std::string_view password,
                       std::string_view vodId) {
  return playerApiUrl(base, username, password, "get_vod_info", {{"vod_id", std::string(vodId)}});
}

PseudoHostRequest parsePseudoHostUrl(std::string_view url) {
  PseudoHostRequest out;
  std::string_view rest;
  authorityOf(url, rest);
  // The fragment goes first, so that a "?" after the "#" is not taken for the start of a query.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::size_t q = rest.find('?');
  std::string_view path = rest.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // The segment is cut before it is decoded, so an id holding an encoded "/" (%2F) stays whole.
  // "/abc/def" gives "abc".
  out.accountId = sources::decodeQueryComponent(path.substr(0, path.find('/')), false);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    // Pairs are split at "&" and at their first "=" before decoding, so "a=b%26c=d" gives a the
    // value "b&c=d". A key without "=" gets an empty value.
    std::string key = sources::decodeQueryComponent(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : sources::decodeQueryComponent(pair.substr(eq + 1), true);
    out.params.emplace(std::move(key), std::move(value));  // the first of a repeated key wins
  }
  return out;
}

}  // namespace narvo::catalogue
