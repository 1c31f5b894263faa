/*
 * Checks an add form, normalises its server field and stores the source through the provider.
 * enviarFormulario drives the rest: it rewrites a pasted link, turns the field messages on,
 * refuses duplicates and a full list, and only then makes requests. The validators read `enviado`,
 * so they stay silent until that first submit. After a successful add the form remembers the
 * account and its values, which lets a later submit replace it.
 */
#include "app/settings/formulario_do_servidor.hpp"

#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

using catalogue::trimText;

namespace {

struct TextosDoFormulario {
  std::string obrigatorio, digiteASenha, linkInvalido, servidorInvalido, jaAdicionada, limite, vencida, http;
};

// Reads the current language at each call, so nothing is kept from an earlier one. The
// initialisers are positional and must follow the field order of the struct.
TextosDoFormulario textos() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::fieldRequiredError, "Este campo é obrigatório"),
          l10n::localizedOr(t, &M::serverLoginPasswordRequired, "Digite a senha"),
          l10n::localizedOr(t, &M::invalidPlaylistLink, "Link inválido. Informe o endereço completo da playlist, começando com http ou https."),
          l10n::localizedOr(t, &M::serverLoginInvalidServer, "Endereço de servidor inválido. Use o formato http://endereco:porta."),
          l10n::localizedOr(t, &M::serverProfileNameTaken, "Você já tem um perfil com essa conta e esse nome. Dê outro nome ao perfil para criar mais um."),
          l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.profileLimitReached(static_cast<int>(kLimiteDeFontes)); }, "Limite de 5 perfis atingido. Remova um perfil para adicionar outro."),
          l10n::localizedOr(t, &M::accountExpiredRenew, "Sua conta expirou. Por favor, renove sua assinatura."),
          l10n::localizedOr(t, &M::serverLoginPlainHttpNotice, "Este endereço usa http: o usuário e a senha trafegam sem criptografia.")};
}

std::string textoDeNaoAdicionou(const std::string& motivo) {
  // The reason is put into the translated and the fallback text alike, so it must already be
  // masked when it comes in.
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.serverLoginAddFailed(motivo); }, "Não foi possível adicionar a lista: " + motivo);
}

}  // namespace

namespace {
// The order (profile, server, user name, password) must match the array enviarFormulario stores,
// or mudouDesdeAGuarda would compare different fields.
std::array<std::string, 4> valoresAparados(const FormularioDoServidor& f) {
  return {std::string(trimText(f.perfil)), std::string(trimText(f.servidor)), std::string(trimText(f.usuario)),
          std::string(trimText(f.senha))};
}
}  // namespace

bool FormularioDoServidor::mudouDesdeAGuarda() const {
  return valoresGuardados && *valoresGuardados != valoresAparados(*this);
}

bool FormularioDoServidor::isLinkOnly() const { return trimText(usuario).empty() && trimText(senha).empty(); }

std::optional<std::string> FormularioDoServidor::validateUsernameField() const {
  if (!enviado) return std::nullopt;
  if (trimText(usuario).empty() && !trimText(senha).empty()) return textos().obrigatorio;
  return std::nullopt;
}

std::optional<std::string> FormularioDoServidor::validatePasswordField() const {
  if (!enviado) return std::nullopt;
  if (senha.empty() && !trimText(usuario).empty()) return textos().digiteASenha;
  return std::nullopt;
}

std::optional<std::string> FormularioDoServidor::validateServerField() const {
  if (!enviado) return std::nullopt;
  const std::string_view texto = trimText(servidor);
  if (texto.empty()) return textos().obrigatorio;
  // Tested before the two other forms, because a link that carries its own credentials is accepted
  // whether or not the fields are filled.
  if (catalogue::parseXtreamLink(texto)) return std::nullopt;
  if (isLinkOnly()) {
    if (!catalogue::validatedPlaylistUrl(texto)) return textos().linkInvalido;
  } else if (!catalogue::isValidServerAddress(texto)) {
    return textos().servidorInvalido;
  }
  return std::nullopt;
}

std::optional<std::string> FormularioDoServidor::avisoDeHttp() const {
  // A plain playlist link gets no note. An Xtream link does even with both fields blank, since it
  // holds the credentials itself.
  if (isLinkOnly() && !catalogue::parseXtreamLink(servidor)) return std::nullopt;
  if (!usesPlainHttp(servidor)) return std::nullopt;
  return textos().http;
}

void FormularioDoServidor::applyPastedLink() {
  if (auto partes = catalogue::parseXtreamLink(servidor)) {
    // Only empty fields are filled, so credentials the user typed win over those in the link.
    if (usuario.empty()) usuario = partes->username;
    if (senha.empty()) senha = partes->password;
    servidor = partes->server;
    return;
  }
  const std::string texto(trimText(servidor));
  if (texto.empty()) return;
  // A text that is no valid playlist link is kept as typed, so validateServerField can still
  // report it.
  if (isLinkOnly())
    servidor = catalogue::validatedPlaylistUrl(texto).value_or(texto);
  else
    servidor = catalogue::serverBaseUrl(texto);
}

core::Task<DesfechoDoEnvio> enviarFormulario(std::shared_ptr<FormularioDoServidor> f,
                                             std::shared_ptr<catalogue::XtreamProvider> provedor,
                                             std::function<bool()> naTela) {
  if (f->ocupado) co_return DesfechoDoEnvio::ignorado;
  // Must come before the checks: it can fill the credentials, and that decides whether the server
  // field is judged as a link or as a server address.
  f->applyPastedLink();
  f->enviado = true;
  f->textoDeErro.reset();
  if (f->validateUsernameField() || f->validatePasswordField() || f->validateServerField())
    co_return DesfechoDoEnvio::invalido;
  // Trimmed copies, taken before the first wait: edits made during the add change neither what is
  // sent nor what is remembered.
  const std::string perfil(trimText(f->perfil));
  const std::string servidor(trimText(f->servidor));
  const std::string usuario(trimText(f->usuario));
  const std::string senha(trimText(f->senha));
  // The source this form stored is replaced by the provider when the values still name it.
  std::vector<catalogue::XtreamAccount> outras, guardada;
  // With nothing stored by this form the empty optional equals no id, so each account lands in
  // `outras`.
  for (const auto& c : provedor->accounts()) (c.id() == f->idDaContaGuardada ? guardada : outras).push_back(c);
  const bool substitui = isDuplicateAccount(guardada, servidor, usuario, perfil);
  if (isDuplicateAccount(outras, servidor, usuario, perfil)) {
    f->textoDeErro = textos().jaAdicionada;
    co_return DesfechoDoEnvio::recusado;
  }
  // A replacement does not add to the count. With five sources, one of them stored by this form,
  // unchanged values leave four others and pass; a new profile name counts all five and is
  // refused.
  if ((substitui ? outras : provedor->accounts()).size() >= kLimiteDeFontes) {
    f->textoDeErro = textos().limite;
    co_return DesfechoDoEnvio::recusado;
  }
  f->ocupado = true;
  f->textoDeErro.reset();
  std::optional<std::string> nome;
  if (!perfil.empty()) nome = perfil;
  DesfechoDoEnvio desfecho = DesfechoDoEnvio::adicionado;
  std::exception_ptr falha;
  try {
    core::Task<catalogue::AccountChange> adicao = provedor->addAccount(servidor, usuario, senha, nome);
    co_await adicao;
    // The provider's own push (on its cloud chain, with its synced marks); it never fails.
    core::Task<void> envio = provedor->push();
    co_await envio;
    if (const catalogue::XtreamAccount* ativa = provedor->activeAccount()) {
      f->idDaContaGuardada = ativa->id();
      // The values sent are kept, not the fields, which may have been edited during the waits.
      f->valoresGuardados = std::array{perfil, servidor, usuario, senha};
    }
    if (catalogue::isActiveAccountExpired(provedor->activeAccount())) {
      desfecho = DesfechoDoEnvio::vencido;
    } else {
      core::AnalyticsService::instance().registrarServidorAdicionado(usesHttps(servidor));
    }
  } catch (...) {
    falha = std::current_exception();
  }
  if (falha) {
    // Recorded before the page is asked about, so a failure is counted even when the user has
    // left.
    core::AnalyticsService::instance().recordAddServerFailure(addFailureCode(falha));
    desfecho = DesfechoDoEnvio::falhou;
  }
  // From here the form is touched only while the page is shown; otherwise `ocupado` stays set.
  if (!naTela()) co_return desfecho;
  if (desfecho == DesfechoDoEnvio::vencido) f->textoDeErro = textos().vencida;
  if (falha) {
    // Masked: the provider's text may carry an address with the user name and password in it.
    f->textoDeErro = textoDeNaoAdicionou(core::shownErrorText(falha, "ServerLoginScreen.submit"));
  }
  f->ocupado = false;
  co_return desfecho;
}

}  // namespace narvo::settings
