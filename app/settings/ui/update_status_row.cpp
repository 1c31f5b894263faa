/*
 * Keeps a settings group with a single row in step with the update service. The constructor
 * subscribes and then calls build() once itself, so the row exists before the first notification.
 * Each build() derives state_ from the service, picks a spinner or a button from its action, and
 * swaps the old row for a new one. Without a service the row only carries the check title.
 */
#include "app/settings/ui/update_status_row.hpp"

#include <gtkmm/spinner.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace pal = ui_kit::paleta;
using core::scaledPx;

UpdateStatusRow::UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> update,
                                 std::shared_ptr<shell::AcoesDesktop> actions)
    : SettingsGroup(l10n::localizedOr(&M::updatesSectionTitle, "Atualizações")),
      update_(std::move(update)),
      actions_(std::move(actions)) {
  set_name("grupo_de_atualizacao");
  // The listener captures this. connection_ is the last member declared, so it is destroyed before
  // the row and state that build() touches.
  if (update_) connection_ = ui_kit::NotifierConnection(*update_, update_->addListener([this] { build(); }));
  build();
}

void UpdateStatusRow::build() {
  // The old row leaves the card before reset() destroys it; on the first build there is none.
  if (row_) card().remove(*row_);
  row_.reset();
  if (update_) state_ = linhaDeAtualizacao(*update_);
  else
    state_ = LinhaDeAtualizacao{.titulo = l10n::localizedOr(&M::checkForUpdates, "Verificar atualizações")};
  Gtk::Widget* trailing = nullptr;
  // While waiting, the spinner takes the button's place, so the row offers nothing to press.
  if (state_.acao == LinhaDeAtualizacao::Acao::aguardar) {
    auto* giro = Gtk::make_managed<Gtk::Spinner>();
    giro->start();
    giro->set_size_request(scaledPx(18), scaledPx(18));
    trailing = giro;
  } else {
    ui_kit::ButtonOptions b;
    b.compact = true;
    if (state_.acao == LinhaDeAtualizacao::Acao::atualizar) {
      b.label = l10n::localizedOr(&M::updateNowAction, "Atualizar agora");
      // The handler holds its own shared pointer rather than this, because build() can replace the
      // button and row while the task is still running.
      b.onPressed = [a = actions_] {
        if (a) core::detach(a->mostrarAtualizacao(), "UpdateStatusRow.showDialog");
      };
    } else {
      b.label = l10n::localizedOr(&M::checkForUpdates, "Verificar atualizações");
      b.variant = ui_kit::VarianteDoBotao::secundario;
      if (auto s = update_) b.onPressed = [s] { core::detach(s->procurarAtualizacao(true), "UpdateStatusRow.check"); };
    }
    auto* botao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(b));
    botao->set_name("botao_de_atualizacao");
    botao->set_valign(Gtk::ALIGN_CENTER);
    trailing = botao;
  }
  SettingsRowOptions o;
  o.title = state_.titulo;
  o.subtitle = state_.subtitulo;
  o.icon = state_.disponivel ? "system_update" : "verified";
  if (state_.disponivel) o.accent = pal::vermelhoDaMarca;
  o.trailing = trailing;
  // The group holds one row: replaced in place, not appended.
  row_ = std::make_unique<SettingsRow>(std::move(o));
  row_->set_name("linha_de_atualizacao");
  card().pack_start(*row_, Gtk::PACK_SHRINK);
  row_->show_all();
}

}  // namespace narvo::settings
