// The top bar that holds the search field, the reload button and the account button.
#include "app/frame/ui/barra_superior_desktop.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/chip_do_atalho_de_busca.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

// Lays out the window's top bar: sidebar toggle, back and forward, a search field that opens the
// search page, a reload button and the account button. Presses go out to the navigation, the
// preferences, the desktop actions or the menu callback, and the widgets change their look when
// the matching notifier reports back. The bar takes over the reload and account buttons, which
// must not be null, and keeps the navigation by reference, so that must outlive it. The window's
// logical width arrives through definirLargura and drives the toggle and the account button's
// compact form.
BarraSuperiorDesktop::BarraSuperiorDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias,
                                           std::unique_ptr<BotaoDeRecarregar> recarregar,
                                           std::unique_ptr<BotaoDaConta> conta)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      lateral_([this] {
        // The button takes its options when constructed, so a lambda called on the spot builds
        // them inside the initializer list. The press handler reads preferencias_ later, when it
        // runs.
        ui_kit::IconButtonOptions o;
        o.icon = "menu_open";
        o.onPressed = [this] {
          // The task is detached because nobody waits for it. The icon is not touched here:
          // atualizar changes it when the preferences notify.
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
  // The area takes the spare width while the field sits at its start, so the room left over falls
  // to the right of the field and pushes the reload and account buttons to the far edge.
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
  // Sets the toggle's icon and the enabled state of the three buttons from the current state,
  // without waiting for a first notification.
  atualizar();
}

// The account button gets the width first, as it has its own breakpoint; an unchanged width does
// nothing.
void BarraSuperiorDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  largura_ = larguraLogica;
  conta_->definirLargura(larguraLogica);
  atualizar();
}

void BarraSuperiorDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  // The same rule and inputs as the sidebar's own atualizar, so the icon agrees with what the
  // sidebar does. A width of 0 means not known yet, and then the preference decides.
  const bool expandida = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  using M = l10n::GeneratedMessages;
  lateral_.definirIcone(expandida ? "menu_open" : "menu",
                        withShortcutHint(expandida ? l10n::localizedOr(&M::collapseMenu, "Recolher menu") : l10n::localizedOr(&M::expandMenu, "Expandir menu"),
                                "Ctrl+B"));
  // Until a width is known the toggle stays enabled; after that the breakpoint rule decides.
  lateral_.definirHabilitado(largura_ <= 0 || botaoDaLateralHabilitado(largura_));
  voltar_.definirHabilitado(navegacao_.podeVoltar());
  avancar_.definirHabilitado(navegacao_.podeAvancar());
}

// At most 460 wide; narrower when the bar has less room.
void CampoDeBuscaDesktop::get_preferred_width_vfunc(int& minimo, int& natural) const {
  ui_kit::AreaInterativaDesktop::get_preferred_width_vfunc(minimo, natural);
  // The field is aligned to the start, so GTK gives it no more than its natural width, which makes
  // this the cap. With a cap of 460 it gets 300 in a 300 px area and 460 in a 900 px one. The max
  // keeps the natural width from falling below the minimum, which GTK requires.
  natural = std::max(minimo, core::scaledPx(kLarguraMaximaDaBusca));
}

// Looks like a text field but takes no typing: a tap opens the search. The handler captures the
// navigation by reference, so the navigation must outlive this widget.
CampoDeBuscaDesktop::CampoDeBuscaDesktop(shell::NavegacaoDesktop& navegacao) : caixa_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("campo_de_busca");
  const std::string dica = l10n::localizedOr(&l10n::GeneratedMessages::searchEverythingHint, "Buscar filmes, séries e canais");
  ui_kit::InteractiveAreaOptions o;
  o.onTap = [&navegacao] { navegacao.abrirBusca(); };
  o.cursor = "pointer";
  o.semanticLabel = dica;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(38));
  set_valign(Gtk::ALIGN_CENTER);
  caixa_.set_spacing(core::scaledPx(10));
  auto* icone = ui_kit::criarIcone("search", 18);
  icone->set_margin_start(core::scaledPx(12));
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  caixa_.pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotulo = ui_kit::rotuloComEstilo(dica, ui_kit::paleta::textoApagado, 13.5);
  rotulo->set_line_wrap(false);
  rotulo->set_ellipsize(Pango::ELLIPSIZE_END);
  // Down to the ellipsis: at a large zoom the hint's own width would set the bar's minimum above
  // the window's, and GTK would widen the window to it.
  rotulo->set_width_chars(-1);
  rotulo->set_single_line_mode(true);
  rotulo->set_hexpand(true);
  caixa_.pack_start(*rotulo, true, true);
  // The key chip of the search shortcut.
  auto* chip = Gtk::manage(new shell::ChipDoAtalhoDeBusca());
  chip->set_margin_end(core::scaledPx(10));
  caixa_.pack_start(*chip, Gtk::PACK_SHRINK);
  add(caixa_);
  caixa_.show_all();
  // Repaints the box from the hover state: fill from 0.05 to 0.08 and border from 0.08 to 0.14,
  // with the CSS transition smoothing the change over 120 ms.
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) {
    ui_kit::estiloProprio(caixa_, "background-color: " + ui_kit::branco(e.hovered ? 0.08 : 0.05).css() +
                                      "; border: 1px solid " + ui_kit::branco(e.hovered ? 0.14 : 0.08).css() +
                                      "; border-radius: " + std::to_string(core::scaledPx(10)) +
                                      "px; transition: all 120ms linear;");
  });
}

// Holds a button and a spinner in the same place and shows one of them at a time. Without an
// atualizacao there is no listener, so the pair never switches.
BotaoDeRecarregar::BotaoDeRecarregar(std::shared_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao,
                                     std::shared_ptr<shell::AcoesDesktop> acoes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), atualizacao_(std::move(atualizacao)) {
  set_name("botao_de_recarregar");
  set_valign(Gtk::ALIGN_CENTER);
  ui_kit::IconButtonOptions o;
  o.icon = "refresh";
  o.tooltip = withShortcutHint(l10n::localizedOr(&l10n::GeneratedMessages::refreshAction, "Atualizar"), "F5");
  // The closure shares ownership of the actions, so they live as long as the button; with null
  // actions a press does nothing. The spinner follows the refresh state, not this task, so it also
  // turns for a refresh started elsewhere.
  o.onPressed = [acoes] {
    if (acoes) core::detach(acoes->recarregarConteudo(), "BotaoDeRecarregar");
  };
  botao_ = std::make_unique<ui_kit::BotaoDeIconeDesktop>(std::move(o));
  pack_start(*botao_, Gtk::PACK_SHRINK);
  caixaDoSpinner_.set_size_request(core::scaledPx(36), core::scaledPx(36));
  spinner_.set_size_request(core::scaledPx(18), core::scaledPx(18));
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_hexpand(true);
  caixaDoSpinner_.pack_start(spinner_, true, true);
  caixaDoSpinner_.set_tooltip_text(l10n::localizedOr(&l10n::GeneratedMessages::contentRefreshInProgress, "Atualizando conteúdo"));
  // The bar calls show_all on its children, which would otherwise reveal the spinner beside the
  // button.
  caixaDoSpinner_.set_no_show_all(true);
  // Shown by hand, because a show_all that skips the box does not reach its child either.
  spinner_.show();
  pack_start(caixaDoSpinner_, Gtk::PACK_SHRINK);
  botao_->show();
  if (atualizacao_)
    ligacao_ = ui_kit::NotifierConnection(atualizacao_->estado(), atualizacao_->estado().addListener([this] { atualizar(); }));
  atualizar();
}

void BotaoDeRecarregar::atualizar() {
  if (atualizacao_) {
    const auto& e = atualizacao_->estado().value();
    // Busy while a stage is current or gravando is set, so the spinner keeps turning when the last
    // stage has ended but gravando still holds.
    atualizando_ = e.etapaAtual().has_value() || e.gravando;
  }
  botao_->set_visible(!atualizando_);
  caixaDoSpinner_.set_visible(atualizando_);
  // Stopped as well as hidden, so no animation is left running out of sight.
  if (atualizando_) spinner_.start();
  else spinner_.stop();
}

// Opens the account menu in two ways: a main tap anchors it to the button, a secondary tap puts it
// at the pointer. abrirMenu must hold a callable, since calling an empty std::function throws.
BotaoDaConta::BotaoDaConta(std::shared_ptr<catalogue::XtreamProvider> provedor, std::function<void(ui_kit::Ponto)> abrirMenu)
    : provedor_(std::move(provedor)), linha_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)) {
  set_name("botao_da_conta");
  ui_kit::InteractiveAreaOptions o;
  // The anchor is worked out at the tap, because the button's place and size change with the
  // layout and the account name.
  o.onTap = [this, abrirMenu] { abrirMenu(ancoraDoMenu()); };
  o.onSecondaryTap = [abrirMenu](ui_kit::Ponto p) { abrirMenu(p); };
  o.cursor = "pointer";
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(40));
  set_valign(Gtk::ALIGN_CENTER);
  avatar_ = Gtk::manage(new settings::ProfileAvatar(0, std::nullopt, 32));
  avatar_->set_valign(Gtk::ALIGN_CENTER);
  linha_.set_margin_start(core::scaledPx(4));
  linha_.set_margin_end(core::scaledPx(4));
  linha_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_max_width_chars(16);
  nome_.set_single_line_mode(true);
  nome_.set_name("nome_da_conta");
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 13.5, 600);
  linha_.pack_start(nome_, Gtk::PACK_SHRINK);
  seta_ = ui_kit::criarIcone("expand_more", 18);
  ui_kit::estiloDoTexto(*seta_, ui_kit::paleta::textoSuave);
  linha_.pack_start(*seta_, Gtk::PACK_SHRINK);
  add(linha_);
  linha_.show_all();
  if (provedor_) ligacao_ = ui_kit::NotifierConnection(*provedor_, provedor_->addListener([this] { atualizar(); }));
  atualizar();
}

// Refreshes only when the width crosses the breakpoint, not on each step of a window resize.
void BotaoDaConta::definirLargura(double larguraLogica) {
  const bool largo = botaoDaContaLargo(larguraLogica);
  if (largo == largo_) return;
  largo_ = largo;
  atualizar();
}

// Reads the active account afresh each time and keeps no pointer to it. Without a provider or an
// active account the name is empty and the avatar falls back to index 0 with no palette.
void BotaoDaConta::atualizar() {
  const catalogue::XtreamAccount* ativa = provedor_ ? provedor_->activeAccount() : nullptr;
  const std::string nome = ativa ? settings::accountDisplayName(*ativa) : std::string();
  if (ativa) avatar_->setAvatar(ativa->avatarIndex(), settings::paletaDoAvatar(ativa->profileColor()));
  else avatar_->setAvatar(0, std::nullopt);
  nome_.set_text(nome);
  // An empty name hides the label even in the wide form, where the arrow still shows.
  nome_.set_visible(largo_ && !nome.empty());
  seta_->set_visible(largo_);
  // Edits a copy of the current options, so the tap handlers and cursor set in the constructor
  // survive.
  auto o = opcoes();
  o.semanticLabel = nome;
  definirOpcoes(o);
}

// Gives the point at the button's right edge, 6 scaled px below it, in the coordinates of the
// top-level window. At a scale of 1, a 120 by 40 button at (900, 8) gives (1020, 54).
ui_kit::Ponto BotaoDaConta::ancoraDoMenu() {
  int x = 0, y = 0;
  // A widget outside a window is its own top level, and then the point stays (0, 0).
  if (auto* topo = get_toplevel(); topo && topo != this)
    translate_coordinates(*topo, get_allocated_width(), get_allocated_height() + core::scaledPx(6), x, y);
  return {double(x), double(y)};
}

}  // namespace narvo::frame
