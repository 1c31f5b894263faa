/*
 * Picks the support address, builds mail links with it and hands links to the platform.
 * enderecoDeSuporte tries the environment, then the build's macro, then a constant; the first two
 * must pass enderecoDeSuporteAceito. linkDeDenuncia joins the address unencoded and relies on that
 * narrow character set, while subject and body are percent-encoded.
 */
#include "app/ui_kit/link_externo.hpp"

#include <cstdlib>

#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/logger.hpp"

#ifndef NARVO_SUPPORT_EMAIL
#define NARVO_SUPPORT_EMAIL "support@narvoplayer.app"
#endif

namespace narvo::ui_kit {

namespace {
constexpr const char* kCanalDoLancador = "narvo/url_launcher";
constexpr const char* kEnderecoPadrao = "support@narvoplayer.app";

bool letraOuDigito(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
}  // namespace

std::optional<std::string> enderecoDeSuporteAceito(std::string_view e) {
  // It ends up inside a URL: anything that could add a recipient, header or query is refused.
  auto arroba = e.find('@');
  if (e.size() > 254 || arroba == std::string_view::npos || arroba == 0 || e.find('@', arroba + 1) != e.npos)
    return std::nullopt;
  std::string_view local = e.substr(0, arroba), dominio = e.substr(arroba + 1);
  for (char c : local)
    if (!letraOuDigito(c) && std::string_view("._+-").find(c) == std::string_view::npos) return std::nullopt;
  // Three characters are the shortest domain with an inner dot, as in "a.b".
  if (dominio.size() < 3 || dominio.find('.') == e.npos || dominio.front() == '.' || dominio.back() == '.')
    return std::nullopt;
  for (char c : dominio)
    if (!letraOuDigito(c) && c != '.' && c != '-') return std::nullopt;
  return std::string(e);
}

std::string enderecoDeSuporte() {
  // An empty variable counts as unset and logs nothing.
  if (const char* env = std::getenv(kSupportEmailVariable); env && *env) {
    if (auto e = enderecoDeSuporteAceito(env)) return *e;
    core::Logger::warning(std::string(kSupportEmailVariable) + " ignorado: endereco de e-mail invalido", "Suporte");
  }
  return enderecoDeSuporteAceito(NARVO_SUPPORT_EMAIL).value_or(kEnderecoPadrao);
}

std::string codificarComponenteDeUri(std::string_view texto) {
  static const char* hexa = "0123456789ABCDEF";
  std::string r;
  // Worst case: each byte becomes three characters.
  r.reserve(texto.size() * 3);
  // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up.
  for (unsigned char c : texto) {
    if (letraOuDigito(static_cast<char>(c)) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      r += static_cast<char>(c);
    } else {
      // High half first: "é" is the bytes C3 A9 and becomes %C3%A9.
      r += '%';
      r += hexa[c >> 4];
      r += hexa[c & 15];
    }
  }
  return r;
}

std::string linkDeDenuncia(std::string_view assunto, std::string_view corpo) {
  return "mailto:" + enderecoDeSuporte() + "?subject=" + codificarComponenteDeUri(assunto) +
         "&body=" + codificarComponenteDeUri(corpo);
}

core::Task<bool> abrirLinkExterno(std::string url) {
  try {
    engine::EncodableValue argumentos(engine::EncodableMap{{"url", url}});
    engine::EncodableValue resposta = co_await core::invokePlatformMethod(kCanalDoLancador, "launch", argumentos);
    // A reply of another type than bool counts as a refusal.
    co_return resposta.is<bool>() && resposta.asBool();
  } catch (const std::exception& e) {
    // A std::exception from the call is logged here and the caller gets false.
    core::Logger::info(std::string("link externo recusado: ") + e.what(), "LinkExterno");
  }
  co_return false;
}

}  // namespace narvo::ui_kit
