/*
 * Splits an address into its parts and reads decoded values back out of them. parseUri works from
 * left to right on a shrinking view: scheme, then authority, then fragment and query cut from the
 * end, and what remains is the path. Host and port are checked during the split; path, query and
 * fragment are stored as written. Decoding waits until pathSegments or queryValue asks for it, so
 * an encoded delimiter cannot move a boundary.
 */
#include "app/catalogue/uri_parts.hpp"

#include <cctype>

#include "app/catalogue/text_rules.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::catalogue {

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Expects a character that isHex accepted: 'F' is lowered to 'f' and gives 5 + 10 = 15.
int hexValue(char c) { return isAsciiDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10); }

bool isScheme(std::string_view text) {
  if (text.empty() || !isAsciiLetter(text.front())) return false;
  for (char c : text)
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// A registered name or IPv4 address: unreserved, sub-delims and percent escapes; bytes above
// ASCII pass (internationalised names).
bool isRegName(std::string_view host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    if (c >= 0x80 || isAsciiLetter(c) || isAsciiDigit(c)) continue;
    if (c == '%') {
      // The length test comes first so that both digits can be read. "a%2" fails it: i is 1, and 1
      // + 2 reaches the size 3.
      if (i + 2 >= host.size() || !isHex(host[i + 1]) || !isHex(host[i + 2])) return false;
      i += 2;
      continue;
    }
    if (std::string_view("-._~!$&'()*+,;=").find(static_cast<char>(c)) == std::string_view::npos) return false;
  }
  return true;
}

bool isIpv6Literal(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return false;
  for (char c : text)
    if (!isHex(c) && c != ':' && c != '.') return false;
  return true;
}

std::vector<std::string> splitSegments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty pieces are skipped, so leading, doubled and trailing slashes leave no trace:
    // "/live//a/" gives "live" and "a".
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Decoding is a single pass: "%2541" becomes "%41" and the new "%" is not looked at again. A
    // broken escape such as "%zz" falls through to the last branch and is copied.
    if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> percentDecodeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  // Checked once on the whole result, because one character may be spread over several escapes, as
  // in "%C3%A9".
  if (!core::isWellFormedUtf8(out)) return std::nullopt;
  return out;
}

std::string UriParts::hostForAddress() const { return isIpv6Host() ? "[" + host + "]" : host; }

std::string UriParts::origin() const {
  std::string out = scheme + "://" + hostForAddress();
  if (port) out += ":" + *port;
  return out;
}

std::vector<std::string> UriParts::rawPathSegments() const { return splitSegments(path); }

std::vector<std::string> UriParts::pathSegments() const {
  std::vector<std::string> out = splitSegments(path);
  // Decoded after the split, so "/a%2Fb/c" gives the two segments "a/b" and "c".
  for (auto& segment : out) segment = percentDecode(segment);
  return out;
}

std::optional<std::string> UriParts::queryValue(std::string_view name) const {
  if (!query) return std::nullopt;
  std::string_view rest = *query;
  while (true) {
    const std::size_t end = std::min(rest.find('&'), rest.size());
    std::string_view pair = rest.substr(0, end);
    const std::size_t equals = pair.find('=');
    std::string_view key = pair.substr(0, equals);
    // Without "=", equals is npos and the key is the whole pair, so "x&y=1" asked for "x" returns
    // an empty text, not nullopt. Only the first "=" separates: "k=a=b" has the value "a=b".
    if (!pair.empty() && percentDecode(key, true) == name)
      return equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1), true);
    if (end == rest.size()) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

std::optional<UriParts> parseUri(std::string_view text) {
  UriParts parts;
  std::string_view rest = text;

  const std::size_t firstDelimiter = rest.find_first_of("/?#");
  const std::size_t colon = rest.find(':');
  // A colon after "/", "?" or "#" belongs to a later part, so "/a:b" is a path. A text such as
  // "localhost:8080/x" is read as scheme "localhost" with path "8080/x"; a host is recognised only
  // after "//".
  if (colon != std::string_view::npos && colon < firstDelimiter) {
    if (!isScheme(rest.substr(0, colon))) return std::nullopt;
    parts.scheme = asciiLower(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }

  if (rest.starts_with("//")) {
    parts.hasAuthority = true;
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);

    // The last "@" ends the user info, so "a@b@host" leaves "host".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      parts.userInfo = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    // The bracketed form is handled apart because the address itself holds colons, which the
    // search for the port colon below would take for the separator.
    if (authority.starts_with("[")) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(1, close - 1);
      if (!isIpv6Literal(host)) return std::nullopt;
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      const std::size_t portColon = authority.rfind(':');
      host = authority.substr(0, portColon);
      if (portColon != std::string_view::npos) {
        hasPort = true;
        portText = authority.substr(portColon + 1);
      }
      // A blank or a control character pasted along with a name (a no-break space before the
      // "/") is no part of any host.
      if (!isRegName(host) || hasBlankOrControl(host)) return std::nullopt;
    }
    if (hasPort && !portText.empty()) {
      // At most five digits keeps value within 99999, so it cannot overflow before the range test.
      // "65536" is refused; an empty port, as in "host:", never gets here and leaves port unset.
      if (portText.size() > 5) return std::nullopt;
      int value = 0;
      for (char c : portText) {
        if (!isAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
      }
      if (value > 65535) return std::nullopt;
      parts.port = std::string(portText);
    }
    parts.host = asciiLower(host);
  }

  // The fragment is cut before the query because a "?" after "#" is part of the fragment: "a#b?c"
  // has fragment "b?c" and no query.
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  parts.path = std::string(rest);
  return parts;
}

}  // namespace narvo::catalogue
