#pragma once
// Server addresses and playlist links as the user types or pastes them: normalising, testing,
// splitting a pasted Xtream link, the base address of a server and the plain-http form of an
// https address. Pure functions, any thread; none of them fails.
#include <optional>
#include <string>
#include <string_view>

namespace narvo::catalogue {

// The longest address or link accepted, in characters.
inline constexpr std::size_t kMaxAddressLength = 500;

// Trimmed; a leading "scheme://" in lower case with the rest as typed, or "http://" put in
// front when the text has no scheme. "" for a blank text. The scheme is never changed.
std::string normalizeServerUrl(std::string_view text);

// The normalised text has 1 to 500 characters and a non-empty host.
bool isValidServerAddress(std::string_view text);

// The normalised link when it has 1 to 500 characters, the scheme http or https and a host of
// ASCII letters, digits, ".", "_" and "-" (or an IPv6 literal); else nullopt.
std::optional<std::string> validatedPlaylistUrl(std::string_view text);

struct XtreamLinkParts {
  std::string server;  // scheme + "://" + host (+ ":" + port when the link names one)
  std::string username;
  std::string password;
  bool operator==(const XtreamLinkParts&) const = default;
};

// The server, user name and password of a pasted link: from the "username" and "password" of
// the query, or from a stream path (live/<user>/<password>/..., <user>/<password>/<id>.<ext>).
std::optional<XtreamLinkParts> parseXtreamLink(std::string_view text);

// The normalised address without user info, query, fragment and a trailing script name
// (player_api.php, get.php, xmltv.php, panel_api.php, index.php); the normalised text itself
// when it has no host.
std::string serverBaseUrl(std::string_view text);

// The same address with the scheme http when its scheme is https (port, path and query as they
// were); nullopt otherwise. Only for a connection that failed on a clear protocol mismatch
// (see shouldRetryWithHttp).
std::optional<std::string> httpFallbackUrl(std::string_view address);

}  // namespace narvo::catalogue
