// The top bar that holds the search field, the reload button and the account button.
#include "app/frame/ui/barra_superior_desktop.hpp"

#include <algorithm>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/chip_do_atalho_de_busca.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

BarraSuperiorDesktop::BarraSuperiorDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                                           std::unique_ptr<BotaoDeRecarregar> recarregar,
                                           std::unique_ptr<BotaoDaConta> conta)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      lateral_([this] {
        ui_kit::IconButtonOptions o;
        o.icon = "menu_open";
        o.onPressed = [this] {
          if (preferencias_) core::detach(preferencias_->alternarLateral(), "BarraSuperiorDesktop.lateral");
        };
        return o;
      }()),
      voltar_([this] {
        ui_kit::IconButtonOptions o;
        o.icon = "arrow_back";
        o.tooltip = withShortcutHint(l10n::localizedOr(&l10n::GeneratedMessages::backAction, "Voltar"), "Alt+←");
        o.onPressed = [this] { navegacao_.voltar(); };
        return o;
      }()),
      avancar_([this] {
        ui_kit::IconButtonOptions o;
        o.icon = "arrow_forward";
        o.tooltip = withShortcutHint(l10n::localizedOr(&l10n::GeneratedMessages::navigateForward, "Avançar"), "Alt+→");
        o.onPressed = [this] { navegacao_.avancar(); };
        return o;
      }()),
      areaDaBusca_(Gtk::ORIENTATION_HORIZONTAL),
      busca_(navegacao),
      recarregar_(std::move(recarregar)),
      conta_(std::move(conta)) {
  set_name("barra_superior");
  set_size_request(-1, core::scaledPx(kAlturaDaBarraSuperior));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(14));
  lateral_.set_name("botao_da_lateral");
  voltar_.set_name("botao_de_voltar");
  avancar_.set_name("botao_de_avancar");
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&lateral_), static_cast<Gtk::Widget*>(&voltar_),
                         static_cast<Gtk::Widget*>(&avancar_)}) {
    w->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*w, Gtk::PACK_SHRINK);
  }
  busca_.set_halign(Gtk::ALIGN_START);
  busca_.set_margin_start(core::scaledPx(8));
  areaDaBusca_.set_hexpand(true);
  areaDaBusca_.pack_start(busca_, true, true);
  pack_start(areaDaBusca_, true, true);
  pack_start(*recarregar_, Gtk::PACK_SHRINK);
  conta_->set_margin_start(core::scaledPx(6));
  pack_start(*conta_, Gtk::PACK_SHRINK);
  ligacaoDaNavegacao_ = ui_kit::NotifierConnection(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  show_all();
  atualizar();
}

void BarraSuperiorDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  largura_ = larguraLogica;
  conta_->definirLargura(larguraLogica);
  atualizar();
}

void BarraSuperiorDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  const bool expandida = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  using M = l10n::GeneratedMessages;
  lateral_.definirIcone(expandida ? "menu_open" : "menu",
                        withShortcutHint(expandida ? l10n::localizedOr(&M::collapseMenu, "Recolher menu") : l10n::localizedOr(&M::expandMenu, "Expandir menu"),
                                "Ctrl+B"));
  lateral_.definirHabilitado(largura_ <= 0 || botaoDaLateralHabilitado(largura_));
  voltar_.definirHabilitado(navegacao_.podeVoltar());
  avancar_.definirHabilitado(navegacao_.podeAvancar());
}

}  // namespace narvo::frame
