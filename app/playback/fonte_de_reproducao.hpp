#pragma once
// What the address check answers: a network stream, a local file or refused. Any thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace narvo::playback
