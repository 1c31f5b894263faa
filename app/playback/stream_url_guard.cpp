/*
 * Sorts an address into network stream, local file or refused by its text alone. checkPlaybackUrl
 * first scans the characters, then takes a drive or slash path directly, and otherwise parses a
 * URI: a file address goes through fileAddress, any other needs an allowed scheme and a host. Both
 * local routes end in localPath, so a decoded file address meets the same rules as a plain path.
 * isPlaybackUrlAllowed reduces the class to yes or no and leaves local files to the caller's test.
 */
#include "app/playback/stream_url_guard.hpp"

#include <sys/stat.h>

#include "app/catalogue/uri_parts.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::playback {

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "^[\\/]{2}"
bool startsWithNetworkShare(std::string_view text) { return text.size() >= 2 && isSlash(text[0]) && isSlash(text[1]); }
// "^[A-Za-z]:[\\/]"
bool startsWithDrivePath(std::string_view text) {
  return text.size() >= 3 && isLetter(text[0]) && text[1] == ':' && isSlash(text[2]);
}
// "^/[A-Za-z]:[\\/]", the drive path inside a file: address.
bool startsWithSlashedDrivePath(std::string_view text) {
  return !text.empty() && text[0] == '/' && startsWithDrivePath(text.substr(1));
}

// Well-formed UTF-8 of 1..8192 characters, none of them U+0000..U+001F, U+007F..U+009F,
// U+2028 or U+2029.
bool isAcceptableText(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = core::utf8SequenceLength(text, i);
    if (n == 0) return false;
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (n == 1 && (b0 < 0x20 || b0 == 0x7F)) return false;
    // U+0080..U+009F are the bytes C2 80..C2 9F; C2 A0, the no-break space, passes.
    if (n == 2 && b0 == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return false;
    // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9.
    if (n == 3 && b0 == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
      return false;
    // Counts characters, not bytes: 8192 two-byte characters (16384 bytes) pass, and one more is
    // refused.
    if (++characters > kMaxPlaybackTextLength) return false;
    i += n;
  }
  return characters > 0;
}

FonteDeReproducao localPath(std::string path) {
  if (!isSafeLocalPath(path)) return FonteDeReproducao::bloqueada();
  return FonteDeReproducao::arquivoLocal(std::move(path));
}

FonteDeReproducao fileAddress(const catalogue::UriParts& parts) {
  if (!parts.host.empty() && parts.host != "localhost") return FonteDeReproducao::bloqueada();
  if (parts.port || parts.userInfo) return FonteDeReproducao::bloqueada();
  if (parts.query || parts.fragment) return FonteDeReproducao::bloqueada();
  // Decoded before the path is judged, so "/%2Fhost/x" is seen as "//host/x" and refused as a
  // network share.
  std::optional<std::string> path = catalogue::percentDecodeUtf8(parts.path);
  if (!path) return FonteDeReproducao::bloqueada();
  // "/C:/x" becomes "C:/x", the form startsWithDrivePath knows.
  if (startsWithSlashedDrivePath(*path)) path->erase(0, 1);
  return localPath(std::move(*path));
}

}  // namespace

const PlaybackSchemes& defaultPlaybackSchemes() {
  static const PlaybackSchemes schemes{"http", "https", "rtmp", "rtmps", "rtsp", "udp", "rtp"};
  return schemes;
}

FonteDeReproducao checkPlaybackUrl(std::string_view text, const PlaybackSchemes& schemes) {
  // Counts and checks in one pass, so an over-long text is refused before any parsing.
  if (!isAcceptableText(text)) return FonteDeReproducao::bloqueada();
  // Must come before parsing, where the "C" of "C:/x" would read as a scheme. A text starting with
  // "//" also takes this branch and is refused as a network share.
  if (startsWithDrivePath(text) || text.front() == '/') return localPath(std::string(text));
  const std::optional<catalogue::UriParts> parts = catalogue::parseUri(text);
  if (!parts || parts->scheme.empty()) return FonteDeReproducao::bloqueada();
  if (parts->scheme == "file") return fileAddress(*parts);
  if (!schemes.contains(parts->scheme) || parts->host.empty()) return FonteDeReproducao::bloqueada();
  return FonteDeReproducao::rede(std::string(text));
}

bool isSafeLocalPath(std::string_view path) {
  // front() needs a non-empty path, which isAcceptableText has already ensured.
  return isAcceptableText(path) && !startsWithNetworkShare(path) && (startsWithDrivePath(path) || path.front() == '/');
}

bool localFileExists(const std::string& path) {
  // The C call would stop at an inner NUL and test another path.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isPlaybackUrlAllowed(std::string_view text, const LocalFileTest& fileTest) {
  const FonteDeReproducao fonte = checkPlaybackUrl(text);
  switch (fonte.tipo()) {
    case TipoDeFonte::rede: return true;
    case TipoDeFonte::arquivoLocal: return fileTest && fileTest(*fonte.caminho());
    case TipoDeFonte::bloqueada: return false;
  }
  return false;
}

}  // namespace narvo::playback
