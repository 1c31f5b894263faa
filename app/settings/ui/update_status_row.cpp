#include "app/settings/ui/update_status_row.hpp"

#include <gtkmm/spinner.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

UpdateStatusRow::UpdateStatusRow(std::shared_ptr<core::AtualizacaoDoApp> atualizacao,
                                 std::shared_ptr<shell::AcoesDesktop> acoes)
    : SettingsGroup(textosDasAbas()->updatesSectionTitle()),
      atualizacao_(std::move(atualizacao)),
      acoes_(std::move(acoes)) {
  set_name("grupo_de_atualizacao");
  if (atualizacao_) ligacao_ = ui_kit::NotifierConnection(*atualizacao_, atualizacao_->addListener([this] { construir(); }));
  construir();
}

void UpdateStatusRow::construir() {
  auto t = textosDasAbas();
  if (linha_) card().remove(*linha_);
  linha_.reset();
  if (atualizacao_) estado_ = linhaDeAtualizacao(*atualizacao_);
  else estado_ = LinhaDeAtualizacao{.titulo = t->checkForUpdates()};
  Gtk::Widget* trailing = nullptr;
  if (estado_.acao == LinhaDeAtualizacao::Acao::aguardar) {
    auto* giro = Gtk::make_managed<Gtk::Spinner>();
    giro->start();
    giro->set_size_request(scaledPx(18), scaledPx(18));
    trailing = giro;
  } else {
    ui_kit::ButtonOptions b;
    b.compact = true;
    if (estado_.acao == LinhaDeAtualizacao::Acao::atualizar) {
      b.label = t->updateNowAction();
      b.onPressed = [a = acoes_] {
        if (a) core::detach(a->mostrarAtualizacao(), "UpdateStatusRow.showDialog");
      };
    } else {
      b.label = t->checkForUpdates();
      b.variant = ui_kit::VarianteDoBotao::secundario;
      if (auto s = atualizacao_) b.onPressed = [s] { core::detach(s->procurarAtualizacao(true), "UpdateStatusRow.check"); };
    }
    auto* botao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(b));
    botao->set_name("botao_de_atualizacao");
    botao->set_valign(Gtk::ALIGN_CENTER);
    trailing = botao;
  }
  OpcoesDaLinha o;
  o.title = estado_.titulo;
  o.subtitle = estado_.subtitulo;
  o.icon = estado_.disponivel ? "system_update" : "verified";
  if (estado_.disponivel) o.accent = pal::vermelhoDaMarca;
  o.trailing = trailing;
  // The group holds one row: replaced in place, not appended.
  linha_ = std::make_unique<SettingsRow>(std::move(o));
  linha_->set_name("linha_de_atualizacao");
  card().pack_start(*linha_, Gtk::PACK_SHRINK);
  linha_->show_all();
}

}  // namespace narvo::settings
