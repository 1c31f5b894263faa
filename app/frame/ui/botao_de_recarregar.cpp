/*
 * Shows either a refresh button or a spinner, chosen by the state of the content refresh. A press
 * only starts the task in the actions object; the swap comes from the state's listener, so a
 * refresh begun elsewhere shows the spinner too.
 */
#include "app/frame/ui/botao_de_recarregar.hpp"

#include <memory>
#include <string>
#include <utility>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::frame {

BotaoDeRecarregar::BotaoDeRecarregar(std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao,
                                     std::shared_ptr<shell::AcoesDesktop> acoes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), atualizacao_(std::move(atualizacao)) {
  set_name("botao_de_recarregar");
  set_valign(Gtk::ALIGN_CENTER);
  ui_kit::IconButtonOptions o;
  o.icon = "refresh";
  o.tooltip = withShortcutHint(l10n::localizedOr(&l10n::GeneratedMessages::refreshAction, "Atualizar"), "F5");
  o.onPressed = [acoes] {
    if (acoes) core::detach(acoes->recarregarConteudo(), "BotaoDeRecarregar");
  };
  botao_ = std::make_unique<ui_kit::BotaoDeIconeDesktop>(std::move(o));
  pack_start(*botao_, Gtk::PACK_SHRINK);
  // The spinner is centred in a box twice its size: 36 around 18 leaves 9 on each side.
  caixaDoSpinner_.set_size_request(core::scaledPx(36), core::scaledPx(36));
  spinner_.set_size_request(core::scaledPx(18), core::scaledPx(18));
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_hexpand(true);
  caixaDoSpinner_.pack_start(spinner_, true, true);
  caixaDoSpinner_.set_tooltip_text(l10n::localizedOr(&l10n::GeneratedMessages::contentRefreshInProgress, "Atualizando conteúdo"));
  // Keeps a parent's show_all() from revealing this box beside the button. It also stops
  // show_all() from reaching the spinner inside, hence the explicit show() below.
  caixaDoSpinner_.set_no_show_all(true);
  spinner_.show();
  pack_start(caixaDoSpinner_, Gtk::PACK_SHRINK);
  botao_->show();
  if (atualizacao_)
    ligacao_ = ui_kit::NotifierConnection(atualizacao_->estado(), atualizacao_->estado().addListener([this] { atualizar(); }));
  atualizar();
}

void BotaoDeRecarregar::atualizar() {
  // Without a refresh object atualizando_ keeps its initial false, and the button stays in view.
  if (atualizacao_) {
    const auto& e = atualizacao_->estado().value();
    // Either condition is enough: with no current stage but gravando still true, the spinner
    // stays.
    atualizando_ = e.etapaAtual().has_value() || e.gravando;
  }
  botao_->set_visible(!atualizando_);
  caixaDoSpinner_.set_visible(atualizando_);
  if (atualizando_) spinner_.start();
  else spinner_.stop();
}

}  // namespace narvo::frame
