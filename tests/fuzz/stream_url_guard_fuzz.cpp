// The stream address guard as a network source meets it (a channel, film or episode address
// from a server or a playlist): any text, and the same text behind "file:", "data:", a path or
// a drive. Properties: what the guard lets through as a network stream is never a file: or
// data: address, a path or a drive, and always carries an allowed scheme, "://" and a host
// free of blanks and control characters (anything local is refused for a network source).
#include <cstdint>
#include <string>

#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"
#include "app/playback/fonte_de_reproducao.hpp"
#include "app/playback/stream_url_guard.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void checkNetworkSource(const std::string& text) {
  using namespace narvo::playback;
  const FonteDeReproducao fonte = checkPlaybackUrl(text);
  // A network source plays only what the guard calls rede (a local answer is refused).
  if (fonte.tipo() != TipoDeFonte::rede) return;
  const std::string l = lower(text);
  narvo::fuzz::check(!l.starts_with("file:") && !l.starts_with("data:"), "no file: or data: address", text);
  narvo::fuzz::check(!text.empty() && text[0] != '/' && text[0] != '\\' && text[0] != '.' && text[0] != '~', "no path", text);
  // An allowed scheme first, so no drive ("C:") either.
  const std::size_t colon = l.find("://");
  narvo::fuzz::check(colon != std::string::npos && defaultPlaybackSchemes().count(l.substr(0, colon)) == 1,
                     "an allowed scheme and \"://\"", text);
  const auto parts = narvo::catalogue::parseUri(text);
  narvo::fuzz::check(parts && !parts->host.empty() && !narvo::catalogue::hasBlankOrControl(parts->host), "a clean host",
                     text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(narvo::fuzz::text(data, size));
  checkNetworkSource(text);
  for (const char* prefix : {"file:", "FILE://", "file:///", "data:", "Data:text/plain,", "/", "\\\\", "C:", "c:\\", "./"})
    checkNetworkSource(prefix + text);
  return 0;
}
