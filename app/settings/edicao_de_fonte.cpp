/*
 * Compares an edited source with the account it was opened from and saves only the groups that
 * differ. The constructor fills the editable fields from a snapshot, which both change tests use
 * as their reference. salvarEdicao checks the input, waits for the provider and then turns the
 * result into an outcome and an error text. `salvando` keeps a second save from starting while one
 * is waiting.
 */
#include "app/settings/edicao_de_fonte.hpp"

#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

using catalogue::trimText;

namespace {

std::string textoDaFalhaDeEdicao(FalhaDaEdicaoDeConta falha) {
  auto t = l10n::currentLocalizations();
  switch (falha) {
    case FalhaDaEdicaoDeConta::camposObrigatorios:
      return l10n::localizedOr(t, &l10n::GeneratedMessages::requiredFieldsMissing,
                               "Preencha o usuário e a senha, ou deixe os dois em branco para um link de playlist.");
    case FalhaDaEdicaoDeConta::linkInvalido:
      return l10n::localizedOr(t, &l10n::GeneratedMessages::invalidPlaylistLink,
                               "Link inválido. Informe o endereço completo da playlist, começando com http ou https.");
    case FalhaDaEdicaoDeConta::servidorInvalido:
      return l10n::localizedOr(t, &l10n::GeneratedMessages::serverLoginInvalidServer, "Endereço de servidor inválido. Use o formato http://endereco:porta.");
  }
  // A value that matches none of the cases gives an empty text.
  return {};
}

std::string textoDeErroGenerico() {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, &l10n::GeneratedMessages::unexpectedErrorTryAgain, "Ocorreu um erro inesperado. Tente novamente.");
}

}  // namespace

// The fields read `conta`, not `c`, which has been moved from by then. This relies on `conta`
// being declared first in the struct.
EdicaoDeFonte::EdicaoDeFonte(catalogue::XtreamAccount c)
    : conta(std::move(c)),
      nome(conta.profileName().value_or("")),
      usuario(conta.username()),
      senha(conta.password()),
      endereco(conta.url()),
      avatarIndex(conta.avatarIndex()),
      profileColor(conta.profileColor()) {}

// Compares the values in the form salvarEdicao sends them: " ana " equals a stored "ana", while
// the password is taken as typed, spaces included. An account without a profile name equals a
// blank one.
bool EdicaoDeFonte::hasAccountChanges() const {
  return trimText(usuario) != conta.username() || senha != conta.password() || trimText(endereco) != conta.url() ||
         trimText(nome) != conta.profileName().value_or("");
}

bool EdicaoDeFonte::hasAppearanceChanges() const {
  return avatarIndex != conta.avatarIndex() || profileColor != conta.profileColor();
}

core::Task<DesfechoDaEdicao> salvarEdicao(std::shared_ptr<EdicaoDeFonte> e,
                                          std::shared_ptr<catalogue::XtreamProvider> provedor,
                                          std::function<bool()> naTela) {
  if (e->salvando) co_return DesfechoDaEdicao::ignorado;
  if (auto falha = validateAccountEdit(e->senha, e->endereco, e->usuario)) {
    e->textoDeErro = textoDaFalhaDeEdicao(*falha);
    co_return DesfechoDaEdicao::invalido;
  }
  e->salvando = true;
  e->textoDeErro.reset();
  std::exception_ptr erro;
  try {
    // The details go first; if they throw, the appearance is not sent.
    if (e->hasAccountChanges()) {
      core::Task<void> detalhes = provedor->updateAccount(e->conta.id(), std::string(trimText(e->nome)),
                                                          std::string(trimText(e->endereco)),
                                                          std::string(trimText(e->usuario)), e->senha);
      co_await detalhes;
    }
    if (e->hasAppearanceChanges()) {
      core::Task<void> aparencia = provedor->updateAccountAppearance(e->conta.id(), e->avatarIndex, e->profileColor);
      co_await aparencia;
    }
  } catch (...) {
    erro = std::current_exception();
  }
  // Once the editor has gone its state is left alone, so `salvando` stays true there and only the
  // outcome is reported.
  if (!naTela()) co_return erro ? DesfechoDaEdicao::falhou : DesfechoDaEdicao::salvo;
  e->salvando = false;
  if (erro) {
    std::string texto = core::shownErrorText(erro, "SourceEditorDialog.save");
    e->textoDeErro = texto.empty() ? textoDeErroGenerico() : texto;
    co_return DesfechoDaEdicao::falhou;
  }
  co_return DesfechoDaEdicao::salvo;
}

}  // namespace narvo::settings
