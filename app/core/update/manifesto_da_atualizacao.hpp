#pragma once
// The update manifest: the envelope the update host publishes (the manifest's exact bytes and
// an ECDSA P-256 / SHA-256 signature over them), the field rules of the manifest, the host
// allow-list and the roll-out bucket. Pure functions, any thread.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"

namespace narvo::core {

// The values of the build settings NARVO_UPDATE_HOST, NARVO_UPDATE_ALLOWED_HOSTS and
// NARVO_UPDATE_PUBLIC_KEY.
UpdateConfiguration configuracaoDaAtualizacaoDoBuild();

inline constexpr std::size_t kMaximoDoEnvelope = 65'536;
inline constexpr std::int64_t kMenorAtualizacao = 5'242'880;
inline constexpr std::int64_t kMaiorAtualizacao = 838'860'800;

struct ManifestoDaAtualizacao {
  std::int64_t versionCode = 0;
  std::string versionName;
  std::string url;
  std::string sha256;  // 64 lower-case hex digits
  std::int64_t tamanhoBytes = 0;
  int percentual = 100;
  std::optional<std::int64_t> validoAte;  // ms since the epoch
  std::map<std::string, std::string> notas;

  // nullopt when any rule is broken.
  static std::optional<ManifestoDaAtualizacao> fromJson(const nlohmann::json& json,
                                                        const PlataformaDaAtualizacao& plataforma,
                                                        const std::vector<std::string>& hostsPermitidos);
  bool operator==(const ManifestoDaAtualizacao&) const = default;
};

// A URL split by curl's parser, the host lower-cased. nullopt when it does not parse.
struct UpdateUrl {
  std::string scheme;
  std::string host;
  int port = 0;  // stated, or the scheme's
  bool hasUser = false;
  std::string path;
  std::string text;  // the whole URL as the parser writes it
};
std::optional<UpdateUrl> analisarUrl(std::string_view url);
// `referencia` (a Location value) against `base`; nullopt when it does not parse.
std::optional<UpdateUrl> resolverUrl(std::string_view base, std::string_view referencia);

// https, no user information, port 443, an allow-listed host.
bool hostPermitido(const UpdateUrl& url, const std::vector<std::string>& hostsPermitidos);
bool hostPermitido(std::string_view url, const std::vector<std::string>& hostsPermitidos);
// hostPermitido and a path that ends, case-insensitively, with the platform's extension.
bool urlPermitida(std::string_view url, const PlataformaDaAtualizacao& plataforma,
                  const std::vector<std::string>& hostsPermitidos);

// SHA-256 of "<id>:<build>", first four bytes big-endian, modulo 100.
int faixaDoAparelho(std::string_view idDoAparelho, std::int64_t build);

// True only for a valid DER signature by that key over the bytes; never throws.
bool verificarAssinatura(std::string_view mensagem, std::string_view assinatura, std::string_view chavePublica);

// The verified manifest of an envelope text, or ErroDaAtualizacao ("envelope", "assinatura",
// "manifesto"). The signature is checked on the exact bytes before any of them is read.
ManifestoDaAtualizacao verificarEnvelope(std::string_view envelope, std::string_view chavePublica,
                                         const PlataformaDaAtualizacao& plataforma,
                                         const std::vector<std::string>& hostsPermitidos);

}  // namespace narvo::core
