#pragma once
// The check every address passes before a media engine opens it: a network stream with an
// allowed scheme and a host, a local file, or refused. Pure text analysis (no regular
// expressions); localFileExists is the one file-system query. Any thread.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace narvo::playback {

enum class TipoDeFonte { rede, arquivoLocal, bloqueada };

std::string_view name(TipoDeFonte value);
std::string toString(TipoDeFonte value);  // "TipoDeFonte.rede"

// The answer of checkPlaybackUrl; immutable.
class FonteDeReproducao {
 public:
  static FonteDeReproducao rede(std::string url) { return {TipoDeFonte::rede, std::move(url), std::nullopt}; }
  static FonteDeReproducao arquivoLocal(std::string caminho) {
    return {TipoDeFonte::arquivoLocal, std::nullopt, std::move(caminho)};
  }
  // The one refusal.
  static const FonteDeReproducao& bloqueada();

  TipoDeFonte tipo() const { return tipo_; }
  // The text as given, for rede only.
  const std::optional<std::string>& url() const { return url_; }
  // The path the engine must open, for arquivoLocal only.
  const std::optional<std::string>& caminho() const { return caminho_; }

  bool operator==(const FonteDeReproducao&) const = default;

 private:
  FonteDeReproducao(TipoDeFonte tipo, std::optional<std::string> url, std::optional<std::string> caminho)
      : tipo_(tipo), url_(std::move(url)), caminho_(std::move(caminho)) {}
  TipoDeFonte tipo_;
  std::optional<std::string> url_;
  std::optional<std::string> caminho_;
};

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
