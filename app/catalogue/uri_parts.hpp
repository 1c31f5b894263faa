#pragma once
// The one address splitter of the catalogue: RFC 3986's generic syntax (scheme, user info,
// host, port, path, query, fragment), without resolving or rewriting anything. Hosts are
// checked (no blanks or control characters, ASCII or not, no delimiters, well-formed IPv6
// literals, ports of 0..65535); path, query and fragment are taken as written, since pasted
// links often carry blanks there. Pure, any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::catalogue {

struct UriParts {
  std::string scheme;                   // lower case; empty for a relative reference
  bool hasAuthority = false;            // "//" followed
  std::optional<std::string> userInfo;  // as written, before the last "@"
  std::string host;                     // ASCII lower case; an IPv6 literal without its brackets
  std::optional<std::string> port;      // the digits, only when the text names a port
  std::string path;                     // as written
  std::optional<std::string> query;     // as written, without "?"
  std::optional<std::string> fragment;  // as written, without "#"

  bool isIpv6Host() const { return host.find(':') != std::string::npos; }
  // The host as it is written inside an address: an IPv6 literal in brackets.
  std::string hostForAddress() const;
  // scheme + "://" + host + (":" + port when named).
  std::string origin() const;
  // The non-empty path segments, as written (still percent-encoded) or decoded.
  std::vector<std::string> rawPathSegments() const;
  std::vector<std::string> pathSegments() const;
  // The decoded value of the first query parameter of that name ("+" read as a blank), or
  // nullopt when the query has none.
  std::optional<std::string> queryValue(std::string_view name) const;
};

// nullopt when the text breaks the generic syntax: an invalid scheme before the first ":", a
// host with blanks or delimiters, a bad IPv6 literal, a port that is no number of 0..65535.
std::optional<UriParts> parseUri(std::string_view text);

// Percent-decoding; a "%" not followed by two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text, bool plusAsSpace = false);
// Strict percent-decoding: nullopt when a "%" is not followed by two hexadecimal digits or
// the decoded bytes are not well-formed UTF-8.
std::optional<std::string> percentDecodeUtf8(std::string_view text);

}  // namespace narvo::catalogue
