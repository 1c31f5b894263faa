#pragma once
// The addresses of a server's player_api and of the pseudo host that stands in for a server
// when the source is an M3U link. Every value that goes into a query is encoded, so a "?", "#",
// "&" or "/" in a password or an id cannot change the address. Pure functions, any thread.
#include <map>
#include <string>
#include <string_view>

#include "app/core/net/http_headers.hpp"
#include "app/sources/server_urls.hpp"
#include "app/core/net/http_transport.hpp"

namespace narvo::catalogue {

// Host of the made-up base URL of link accounts; requests to it never reach the network.
inline constexpr std::string_view kLinkAccountPseudoHost = "m3u.narvo.invalid";

// The credentials query and the API base, shared with the guide (app/sources/server_urls.hpp).
using sources::credentialsQuery;
using sources::xtreamApiBase;

// "http://m3u.narvo.invalid/<account id>" (the id percent-encoded as a path segment).
std::string linkAccountPseudoBase(std::string_view accountId);
// Whether the URL's host is the pseudo host (any case).
bool isLinkAccountPseudoHost(std::string_view url);
// Whether some header named cache-control (any case) holds "no-cache" (any case).
bool hasNoCacheHeader(const core::HttpHeaders& headers);

// base + "/player_api.php?" + credentialsQuery, then "&action=<action>" when action is not
// empty and "&<key>=<value>" for each extra parameter. The base is joined as it is stored (a
// trailing "/" gives two slashes).
std::string playerApiUrl(std::string_view base, std::string_view username, std::string_view password,
                         std::string_view action = {}, const std::map<std::string, std::string>& extra = {});
std::string seriesInfoUrl(std::string_view base, std::string_view username, std::string_view password,
                          std::string_view seriesId);
std::string vodInfoUrl(std::string_view base, std::string_view username, std::string_view password,
                       std::string_view vodId);

// The parts of an absolute URL that the pseudo host answers from: the first path segment
// (decoded; empty without one) and the query parameters (decoded; "+" as a space).
struct PseudoHostRequest {
  std::string accountId;
  std::map<std::string, std::string> params;
};
PseudoHostRequest parsePseudoHostUrl(std::string_view url);

}  // namespace narvo::catalogue
