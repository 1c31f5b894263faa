// The update envelope and manifest from any bytes: the envelope check, the manifest rules and
// the address rules. Properties: an envelope is only ever refused with "envelope",
// "assinatura" or "manifesto" (no key signs fuzz bytes); a manifest that passes its rules has
// an allowed address with the platform's extension, a 64-digit lower-case SHA-256, a size
// within the limits and a share of 0..100; a resolved address parses again as itself.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/update/manifesto_da_atualizacao.hpp"
#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

// A P-256 public key (SubjectPublicKeyInfo, DER, hex) whose private half was thrown away:
// nothing can sign for it, so every envelope ends refused.
const char* const kKey =
    "3059301306072a8648ce3d020106082a8648ce3d03010703420004281567b3913868d29b5ef81afe50d9c9168123d5a161bc3f1620acd346c3715f"
    "534cac6e382f9ef2e1576c891899a5055e30fe8c401f961ee870f647bcf7bb40";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::core;
  const std::string_view bytes = narvo::fuzz::text(data, size);
  const PlataformaDaAtualizacao plataforma;
  const std::vector<std::string> hosts{"updates.narvo.invalid", "mirror.narvo.invalid"};
  try {
    (void)verificarEnvelope(bytes, kKey, plataforma, hosts);
    narvo::fuzz::check(false, "an unsigned envelope is refused", bytes);
  } catch (const ErroDaAtualizacao& e) {
    narvo::fuzz::check(e.motivo() == "envelope" || e.motivo() == "assinatura" || e.motivo() == "manifesto",
                       "an envelope is refused for its own reasons", e.motivo());
  }

  const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_discarded()) {
    if (const auto m = ManifestoDaAtualizacao::fromJson(json, plataforma, hosts)) {
      narvo::fuzz::check(urlPermitida(m->url, plataforma, hosts), "a manifest's address is allowed", m->url);
      narvo::fuzz::check(m->sha256.size() == 64 && m->sha256.find_first_not_of("0123456789abcdef") == std::string::npos,
                         "a manifest's SHA-256 is 64 lower-case digits", m->sha256);
      narvo::fuzz::check(m->tamanhoBytes >= kMenorAtualizacao && m->tamanhoBytes <= kMaiorAtualizacao, "a size within the limits");
      narvo::fuzz::check(m->percentual >= 0 && m->percentual <= 100, "a share of 0..100");
    }
  }

  const std::string text(bytes);
  if (const auto url = analisarUrl(text)) {
    const auto again = analisarUrl(url->text);
    narvo::fuzz::check(again && again->text == url->text && again->host == url->host, "an address parses again as itself",
                       url->text);
    (void)hostPermitido(*url, hosts);
  }
  if (const auto resolved = resolverUrl("https://updates.narvo.invalid/download/linux/versao-linux.json", text)) {
    const auto again = analisarUrl(resolved->text);
    narvo::fuzz::check(again && again->text == resolved->text, "a resolved address parses again as itself", resolved->text);
  }
  (void)urlPermitida(text, plataforma, hosts);
  return 0;
}
