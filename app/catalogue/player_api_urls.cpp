#include "app/catalogue/player_api_urls.hpp"

#include <cctype>

namespace narvo::catalogue {

namespace {

std::string formEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeComponent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Start of the authority and of the path of an absolute URL.
std::string_view authorityOf(std::string_view url, std::string_view& rest) {
  std::size_t scheme = url.find("://");
  std::string_view after = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  std::size_t end = after.find_first_of("/?#");
  rest = end == std::string_view::npos ? std::string_view() : after.substr(end);
  return after.substr(0, end);
}

}  // namespace

std::string credentialsQuery(std::string_view username, std::string_view password) {
  return "username=" + formEncode(username) + "&password=" + formEncode(password);
}

std::string xtreamApiBase(std::string_view storedUrl) { return std::string(storedUrl); }

std::string linkAccountPseudoBase(std::string_view accountId) {
  return "http://" + std::string(kLinkAccountPseudoHost) + "/" + core::percentEncode(accountId);
}

bool isLinkAccountPseudoHost(std::string_view url) {
  std::string_view rest;
  std::string_view authority = authorityOf(url, rest);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
  return core::equalsIgnoringCase(authority, kLinkAccountPseudoHost);
}

bool hasNoCacheHeader(const core::HttpHeaders& headers) {
  for (const auto& [name, value] : headers.fields()) {
    if (!core::equalsIgnoringCase(name, "cache-control")) continue;
    std::string lower;
    for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("no-cache") != std::string::npos) return true;
  }
  return false;
}

std::string playerApiUrl(std::string_view base, std::string_view username, std::string_view password,
                         std::string_view action, const std::map<std::string, std::string>& extra) {
  std::string url = std::string(base) + "/player_api.php?" + credentialsQuery(username, password);
  if (!action.empty()) url += "&action=" + core::percentEncode(action);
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
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::size_t q = rest.find('?');
  std::string_view path = rest.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  out.accountId = decodeComponent(path.substr(0, path.find('/')), false);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = decodeComponent(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1), true);
    out.params.emplace(std::move(key), std::move(value));  // the first of a repeated key wins
  }
  return out;
}

}  // namespace narvo::catalogue
