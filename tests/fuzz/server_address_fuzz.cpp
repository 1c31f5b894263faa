// Server addresses and Xtream links as users paste them: any text through the normaliser, the
// two validity checks, the link splitter, the base address and the http fallback. Properties:
// normalising twice gives the same text, and a base address or a validated link is already
// normal; a host that parses holds no blank or control character; a link's server is a normal
// address with a host; the fallback is the same address over http.
#include <cstdint>
#include <string>

#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::catalogue;
  const std::string text(narvo::fuzz::text(data, size));
  const std::string normal = normalizeServerUrl(text);
  narvo::fuzz::check(normalizeServerUrl(normal) == normal, "normalising twice gives the same text", text + " -> " + normal);

  const std::string base = serverBaseUrl(text);
  narvo::fuzz::check(normalizeServerUrl(base) == base, "a base address is normal", text + " -> " + base);

  const bool valid = isValidServerAddress(text);
  if (const auto link = validatedPlaylistUrl(text)) {
    narvo::fuzz::check(*link == normal && validatedPlaylistUrl(*link) == link, "a validated link is normal", *link);
    narvo::fuzz::check(valid, "a playlist link is a server address", text);
  }
  for (const std::string& candidate : {text, normal}) {
    if (const auto parts = parseUri(candidate))
      narvo::fuzz::check(!hasBlankOrControl(parts->host), "a host holds no blank or control character", candidate);
  }
  if (const auto link = parseXtreamLink(text)) {
    narvo::fuzz::check(normalizeServerUrl(link->server) == link->server, "a link's server is normal", link->server);
    const auto server = parseUri(link->server);
    narvo::fuzz::check(server && !server->host.empty(), "a link's server has a host", link->server);
  }
  if (const auto fallback = httpFallbackUrl(text)) {
    narvo::fuzz::check(fallback->starts_with("http:") && fallback->substr(4) == text.substr(5), "the fallback only swaps the scheme",
                       *fallback);
  }
  return 0;
}
