/*
 * Decides how a source is labelled, pictured and coloured, and checks what the user typed when
 * adding or editing one. The functions keep no changing state: the palette and the picture names
 * are constant tables, and the current time, account and texts come in as arguments. Colours go
 * through the nearest-entry search before a gradient is returned. Failures are turned into short
 * codes by exception type first and by message text second, which ties that step to the current
 * localization.
 */
#include "app/settings/regras_das_fontes.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/catalogue/account_errors.hpp"
#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/link_account_error.hpp"
#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::settings {

using catalogue::containsText;
using catalogue::trimText;

const std::array<CorDoAvatar, kCoresDoAvatar>& paletaDeCoresDoAvatar() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Entry order matters, because the nearest-colour search settles ties by position. The compared
  // colour need not be the first stop: the entry for 0xFF66FF66 starts its gradient with
  // 0xFF00E676.
  static const std::array<CorDoAvatar, kCoresDoAvatar> paleta = {{
      {0xFFFF1744, {0xFFFF1744, 0xFFD50000}},
      {0xFF00E676, {0xFF00E676, 0xFF00C853}},
      {0xFF2979FF, {0xFF2979FF, 0xFF2962FF}},
      {0xFFFFD600, {0xFFFFD600, 0xFFFFAB00}},
      {0xFFE53935, {0xFFE53935, 0xFFC62828}},
      {0xFFB71C1C, {0xFFB71C1C, 0xFF7F1010}},
      {0xFFE91E63, {0xFFE91E63, 0xFFC2185B}},
      {0xFF8E24AA, {0xFF8E24AA, 0xFF6A1B9A}},
      {0xFF5E35B1, {0xFF5E35B1, 0xFF4527A0}},
      {0xFF1E88E5, {0xFF1E88E5, 0xFF1565C0}},
      {0xFF039BE5, {0xFF039BE5, 0xFF0277BD}},
      {0xFF00ACC1, {0xFF00ACC1, 0xFF00838F}},
      {0xFF00897B, {0xFF00897B, 0xFF00695C}},
      {0xFF43A047, {0xFF43A047, 0xFF2E7D32}},
      {0xFFFB8C00, {0xFFFB8C00, 0xFFF57C00}},
      {0xFFFFB300, {0xFFFFB300, 0xFFFF8F00}},
      {0xFF546E7A, {0xFF546E7A, 0xFF37474F}},
      {0xFF795548, {0xFF795548, 0xFF5D4037}},
      {0xFFFFFFFF, {0xFFFFFFFF, 0xFFE0E0E0}},
      {0xFF212121, {0xFF212121, 0xFF000000}},
      {0xFFFF7043, {0xFFFF7043, 0xFFFFCA28, 0xFFE91E63}},
      {0xFF26A69A, {0xFF26A69A, 0xFF42A5F5, 0xFF7E57C2}},
      {0xFF29B6F6, {0xFF29B6F6, 0xFF1E88E5, 0xFF283593}},
      {0xFF66FF66, {0xFF00E676, 0xFF66FF66, 0xFF00C853}},
      {0xFFFF5722, {0xFFFF5722, 0xFFFF9800, 0xFFFFEB3B}},
      {0xFFFFD54F, {0xFFFFD54F, 0xFFFFB300, 0xFFFFECB3}},
      {0xFF7E57C2, {0xFF7E57C2, 0xFF3949AB, 0xFFE040FB}},
  }};
  return paleta;
}

int indiceDaCorMaisProxima(std::int64_t argb) {
  const auto& paleta = paletaDeCoresDoAvatar();
  // Keeps the low 32 bits, so a negative number with the same bit pattern works: -1 becomes
  // 0xFFFFFFFF, the white entry.
  const auto valor = static_cast<std::uint32_t>(argb & 0xFFFFFFFF);
  // The exact pass compares alpha as well. 0x00FF1744 misses here, then reaches entry 0 below with
  // a distance of 0.
  for (int i = 0; i < kCoresDoAvatar; ++i)
    if (paleta[i].principal == valor) return i;
  // Whole bytes: the same sum scaled by 255, so an exact tie stays a tie and the earlier entry keeps it.
  auto canal = [](std::uint32_t c, int deslocamento) { return static_cast<int>((c >> deslocamento) & 0xFF); };
  int melhor = 0;
  int menor = std::numeric_limits<int>::max();
  for (int i = 0; i < kCoresDoAvatar; ++i) {
    const std::uint32_t p = paleta[i].principal;
    // Sum of the absolute differences of red, green and blue. For opaque black, the entry
    // 0xFF212121 gives 33 + 33 + 33 = 99, the smallest sum in the table, so index 19 is returned.
    const int soma = std::abs(canal(p, 16) - canal(valor, 16)) + std::abs(canal(p, 8) - canal(valor, 8)) +
                     std::abs(canal(p, 0) - canal(valor, 0));
    if (soma < menor) {
      menor = soma;
      melhor = i;
    }
  }
  return melhor;
}

std::optional<std::vector<std::uint32_t>> paletaDoAvatar(std::optional<std::int64_t> argb) {
  if (!argb) return std::nullopt;
  // The search returns an index from 0 to 26 for any input, so the lookup needs no bounds check.
  // The caller gets its own copy of the stops.
  return paletaDeCoresDoAvatar()[indiceDaCorMaisProxima(*argb)].paradas;
}

const std::array<std::string_view, kImagensDeAvatar>& nomesDosAvatares() {
  // The position is the avatar index: inserting or reordering names changes the picture that an
  // existing index gives.
  static constexpr std::array<std::string_view, kImagensDeAvatar> nomes = {
      "robot", "storm",  "astronaut", "dj",     "alien", "bear",        "blackhole", "camera", "candy",
      "chameleon", "cheetah", "comet", "cube", "cyclops", "dark",     "dragon",    "fox",    "galaxy",
      "gamer", "grump",  "headphone", "hipster", "mic",  "mud",         "octopus",   "owl",    "retro_robot",
      "rhino", "robot2", "saturn",    "shadow", "slime", "sun",         "toad",      "volcano", "wave"};
  return nomes;
}

std::string avatarAssetPath(std::int64_t indice) {
  // Wraps instead of failing: 36 gives "robot", 40 gives 4 and so "alien", and -5 gives 0.
  // Negatives are handled first because % keeps the sign in C++ and would yield an invalid index.
  const std::int64_t i = indice < 0 ? 0 : indice % kImagensDeAvatar;
  return "assets/common/images/avatars/" + std::string(nomesDosAvatares()[static_cast<std::size_t>(i)]) + ".png";
}

std::string accountDisplayName(const catalogue::XtreamAccount& conta) {
  // Trimming serves only the blank test; a name that passes is returned as stored, with any outer
  // spaces.
  if (conta.profileName() && !trimText(*conta.profileName()).empty()) return *conta.profileName();
  if (!trimText(conta.username()).empty()) return conta.username();
  if (auto partes = catalogue::parseUri(conta.url()); partes && !partes->host.empty()) return partes->host;
  return conta.url();
}

bool fonteVencida(const catalogue::XtreamAccount& conta, core::DateTime agora) {
  return conta.isPastExpiration(agora);
}

std::string detalhesDaFonte(const catalogue::XtreamAccount& conta, core::DateTime agora, std::string_view vencida,
                            const std::function<std::string(core::DateTime validade)>& textoDaValidade) {
  std::vector<std::string> partes;
  if (auto uri = catalogue::parseUri(conta.url()); uri && !uri->host.empty()) partes.push_back(uri->host);
  if (conta.isLinkAccount()) partes.emplace_back("M3U");
  // The expired label takes the place of the date, so the line shows one or the other. A date that
  // does not parse adds nothing, and an empty textoDaValidade is allowed and simply leaves the
  // date out.
  if (fonteVencida(conta, agora)) {
    partes.emplace_back(vencida);
  } else if (auto validade = catalogue::parseExpirationDate(conta.expirationDate()); validade && textoDaValidade) {
    partes.push_back(textoDaValidade(*validade));
  }
  std::string linha;
  for (const auto& p : partes) linha += (linha.empty() ? "" : "  \u00B7  ") + p;
  return linha;
}

bool isDuplicateAccount(const std::vector<catalogue::XtreamAccount>& contas, std::string_view servidor,
                        std::string_view usuario, std::string_view nomeDoPerfil) {
  // Shortens the local view, not the caller's text. The slash is dropped from the argument only;
  // c.url() is compared as stored.
  if (!servidor.empty() && servidor.back() == '/') servidor.remove_suffix(1);
  // Both sides go through accountNameKey with their user name, so names are compared by key and
  // not letter by letter. The same server and user under a different key is not a duplicate.
  const std::string chave = catalogue::accountNameKey(std::string(nomeDoPerfil), usuario);
  for (const auto& c : contas)
    if (c.url() == servidor && c.username() == usuario && catalogue::accountNameKey(c.profileName(), c.username()) == chave)
      return true;
  return false;
}

// `erro` must hold an exception, since rethrowing a null pointer is not allowed. A playlist link's
// error answers with its own code; everything else falls through the empty handler to the text
// tests.
std::string addFailureCode(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const catalogue::LinkAccountError& e) {
    return e.code();
  } catch (...) {
  }
  const std::string texto = core::exceptionText(erro);
  auto t = l10n::currentLocalizations();
  // An empty fragment counts as no match, so a blank translation cannot claim an unrelated error.
  auto contem = [&](const std::string& parte) { return !parte.empty() && containsText(texto, parte); };
  // The first match wins: a text with both "incorretos" and "Timeout" gives "credenciais". Without
  // loaded localizations only the fixed words are tried, and what they miss becomes "outro".
  if ((t && contem(t->incorrectUsernameOrPassword())) || contem("incorretos")) return "credenciais";
  if ((t && contem(t->serverConnectionFailed())) || contem("Timeout") || contem("SocketException"))
    return "servidor_offline";
  if (t && contem(t->accountValidationFailed())) return "resposta_invalida";
  if (t && contem(t->serverCommunicationError())) return "erro_http";
  return "outro";
}

namespace {
// Gives an empty scheme for a text that does not parse, so usesHttps and usesPlainHttp are then
// both false. One being false does not make the other true.
std::string esquemaDe(std::string_view texto) {
  auto partes = catalogue::parseUri(trimText(texto));
  return partes ? catalogue::asciiLower(partes->scheme) : std::string();
}
}  // namespace

bool usesHttps(std::string_view texto) { return esquemaDe(texto) == "https"; }
bool usesPlainHttp(std::string_view texto) { return esquemaDe(texto) == "http"; }

std::optional<FalhaDaEdicaoDeConta> validateAccountEdit(std::string_view senha, std::string_view endereco,
                                                        std::string_view usuario) {
  endereco = trimText(endereco);
  usuario = trimText(usuario);
  // Leaving both user name and password empty selects the playlist-link check. The password is not
  // trimmed, so a single space counts as filled in and, without a user name, ends in
  // camposObrigatorios.
  const bool soLink = usuario.empty() && senha.empty();
  if (endereco.empty()) return FalhaDaEdicaoDeConta::camposObrigatorios;
  if (!soLink && (usuario.empty() || senha.empty())) return FalhaDaEdicaoDeConta::camposObrigatorios;
  if (soLink) {
    if (!catalogue::validatedPlaylistUrl(endereco)) return FalhaDaEdicaoDeConta::linkInvalido;
  } else if (!catalogue::isValidServerAddress(endereco)) {
    return FalhaDaEdicaoDeConta::servidorInvalido;
  }
  return std::nullopt;
}

std::string textoDaFalha(const std::exception_ptr& erro) { return core::userFacingText(erro); }

}  // namespace narvo::settings
