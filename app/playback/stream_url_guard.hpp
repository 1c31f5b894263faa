#pragma once
// The check every address passes before a media engine opens it: a network stream with an
// allowed scheme and a host, a local file, or refused. Pure text analysis (no regular
// expressions); localFileExists is the one file-system query. Any thread.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/playback/fonte_de_reproducao.hpp"

namespace narvo::playback {

using PlaybackSchemes = std::set<std::string, std::less<>>;

// Longest text (and decoded local path), in characters.
inline constexpr std::size_t kMaxPlaybackTextLength = 8192;

// "http", "https", "rtmp", "rtmps", "rtsp", "udp", "rtp".
const PlaybackSchemes& defaultPlaybackSchemes();

// Never fails: any fault of the text is bloqueada. `schemes` are lower case. A drive path
// ("C:/x", "C:\x", "file:///C:/x") is classified arquivoLocal with the drive path as the
// caminho, as the rule says; on Linux it names nothing, and localFileExists refuses it.
FonteDeReproducao checkPlaybackUrl(std::string_view text, const PlaybackSchemes& schemes = defaultPlaybackSchemes());

// 1..8192 characters of well-formed UTF-8 without a forbidden character, not a network share
// (two slashes or backslashes), and either a drive path or starting with "/".
bool isSafeLocalPath(std::string_view path);

// An existing regular file, following symbolic links, named by an absolute POSIX path: a
// relative or drive form is false, as is any error of the query.
bool localFileExists(const std::string& path);

using LocalFileTest = std::function<bool(const std::string& path)>;

// rede: true; bloqueada: false; arquivoLocal: the file test's answer for the caminho, or false
// without a file test. Default schemes.
bool isPlaybackUrlAllowed(std::string_view text, const LocalFileTest& fileTest = {});

}  // namespace narvo::playback
