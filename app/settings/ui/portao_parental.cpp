/*
 * Decides whether a catalogue item may be opened, asking for the PIN when it is blocked.
 * passParentalGate looks up the active account and the block, and only for a blocked item awaits
 * askParentalPin, whose answer becomes its own. That prompt refuses at once when no PIN could be
 * checked and otherwise leaves the answer to the dialog.
 */
#include "app/settings/ui/portao_parental.hpp"

#include "app/catalogue/xtream_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::settings {

namespace {

struct TextosDoPedido {
  std::string titulo, explicacao, ilegivel;
};

// The current message set's texts, else the built-in Portuguese ones.
TextosDoPedido textosDoPedido() {
  using M = l10n::GeneratedMessages;
  // Fetched once, so the three texts come from the same message set.
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::unlockContentTitle, "Desbloquear Conteúdo"),
          l10n::localizedOr(t, &M::enterPinToContinue, "Digite seu PIN para continuar"),
          l10n::localizedOr(t, &M::parentalPinUnreadable, "O PIN parental não pôde ser lido do armazenamento seguro, então o conteúdo bloqueado segue bloqueado. Reinicie o app ou redefina o controle parental.")};
}

// A coroutine with by-value parameters keeps the provider in its own frame while the check is
// suspended, even if the callback that started it is gone.
core::Task<bool> verificarCom(std::shared_ptr<ParentalControlProvider> controle, std::string pin) {
  core::Task<bool> verificacao = controle->verifyPin(std::move(pin));
  co_return co_await verificacao;
}

}  // namespace

core::Task<bool> askParentalPin(Gtk::Widget* contexto) {
  auto controle = ui_kit::scopeOf(contexto).findOrNull<ParentalControlProvider>();
  TextosDoPedido textos = textosDoPedido();
  // Without the provider nothing could ever be accepted.
  if (!controle) co_return false;
  if (controle->pinUnreadable()) {
    ui_kit::ToastOptions aviso;
    aviso.error = true;
    aviso.duration = std::chrono::seconds(8);
    ui_kit::mostrarAviso(textos.ilegivel, aviso);
    co_return false;
  }
  ui_kit::OpcoesDoDialogoDePin opcoes;
  opcoes.titulo = textos.titulo;
  opcoes.mensagem = textos.explicacao;
  opcoes.verificar = [controle](std::string pin) { return verificarCom(controle, std::move(pin)); };
  opcoes.controleParental = controle;
  // The clock is borrowed from the provider, which this frame and the options both hold during the
  // dialog.
  opcoes.clock = &controle->clock();
  core::Task<bool> dialogo = ui_kit::mostrarDialogoDePin(contexto, std::move(opcoes));
  co_return co_await dialogo;
}

core::Task<bool> passParentalGate(Gtk::Widget* contexto, ItemDoPortaoParental item) {
  auto& escopo = ui_kit::scopeOf(contexto);
  auto catalogo = escopo.findOrNull<catalogue::XtreamProvider>();
  auto controle = escopo.findOrNull<ParentalControlProvider>();
  std::optional<std::string> conta = catalogo ? catalogo->activeAccountId() : std::nullopt;
  // With no account or no provider there is no block to look up, so the item passes.
  // askParentalPin is the opposite: there a missing provider means refusal.
  if (!conta || !controle) co_return true;
  // Channel 42 is looked up as "42", a film with the same number as "movie_42".
  const std::string& chave = item.canal ? item.id : item.key;
  if (!controle->isBlocked(*conta, chave, item.categoryName)) co_return true;
  core::Task<bool> pedido = askParentalPin(contexto);
  co_return co_await pedido;
}

}  // namespace narvo::settings
