/*
 * Builds the appearance tab from two shared objects, the desktop preferences and the app settings,
 * and leaves out the rows of whichever is null. The constructor registers both with listenTo and
 * then draws the tab for the first time. Each run of build reads the current values and creates
 * new controls from them, so the section holds no copy of a setting. Handlers write straight to
 * the shared object they captured; only the category selectors go through the section itself.
 */
#include "app/settings/ui/appearance_section.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_dropdown.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace pal = ui_kit::paleta;
using core::scaledPx;

// The first rebuild has to come from this constructor's body: build is virtual, and while the base
// constructor runs a call would not reach this class yet.
AppearanceSection::AppearanceSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                     std::shared_ptr<core::SettingsProvider> ajustes)
    : RebuildableSection(AbaDeConfiguracoes::aparencia,
                         l10n::localizedOr(&M::appearanceSectionSubtitle, "Tamanho, layout e ordem do app.")),
      desktop_(std::move(desktop)),
      ajustes_(std::move(ajustes)) {
  // The parameters were moved from in the initialiser list and are null by now, so the members
  // have to be used here. Either member can be null as well, when the scope has no such object.
  listenTo(desktop_.get());
  listenTo(ajustes_.get());
  rebuild();
}

// The selectors' callbacks land here with the catalogue they captured. Without settings the call
// does nothing.
void AppearanceSection::setCategoryOrder(core::CatalogoDasCategorias catalogo, core::OrdemDasCategorias ordem) {
  if (ajustes_) ajustes_->definirOrdemDasCategorias(catalogo, ordem);
}

void AppearanceSection::build() {
  // The handlers below capture this shared pointer by value, not the section, so the preferences
  // stay alive as long as a button or row can still call them.
  auto d = desktop_;
  if (d) {
    auto* grupo = Gtk::make_managed<SettingsGroup>();
    const double zoom = d->zoom();
    const BotoesDoZoom botoes = botoesDoZoom(zoom);
    auto* zoomBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(4));
    ui_kit::IconButtonOptions menos;
    menos.icon = "remove";
    menos.tooltip = "Ctrl \u2212";
    // botoesDoZoom decides from the zoom just read which of the three buttons may act. A button
    // that may not is still built, but its onPressed stays empty, so the layout is the same at
    // either end of the range.
    if (botoes.diminuir) menos.onPressed = [d] { core::detach(d->diminuirZoom(), "AppearanceSection.zoomOut"); };
    auto* bMenos = Gtk::make_managed<ui_kit::BotaoDeIconeDesktop>(std::move(menos));
    bMenos->set_name("zoom_menos");
    zoomBox->pack_start(*bMenos, Gtk::PACK_SHRINK);
    // Tabular figures in a fixed box: the buttons around it stay put as the value changes.
    auto* valor = Gtk::make_managed<Gtk::Label>();
    // The text goes into the markup unescaped, so textoDoZoom must not return characters that
    // Pango reads as markup, such as < or &.
    valor->set_markup("<span font_features=\"tnum\">" + textoDoZoom(zoom) + "</span>");
    valor->set_name("zoom_valor");
    ui_kit::estiloDoTexto(*valor, pal::textoClaro, 14, 600);
    // This is a minimum width, with -1 leaving the height to the label. A text wider than 58
    // logical px would still push the buttons apart.
    valor->set_size_request(scaledPx(58), -1);
    valor->set_xalign(0.5);
    zoomBox->pack_start(*valor, Gtk::PACK_SHRINK);
    ui_kit::IconButtonOptions mais;
    mais.icon = "add";
    mais.tooltip = "Ctrl +";
    if (botoes.aumentar) mais.onPressed = [d] { core::detach(d->aumentarZoom(), "AppearanceSection.zoomIn"); };
    auto* bMais = Gtk::make_managed<ui_kit::BotaoDeIconeDesktop>(std::move(mais));
    bMais->set_name("zoom_mais");
    zoomBox->pack_start(*bMais, Gtk::PACK_SHRINK);
    ui_kit::ButtonOptions padrao;
    padrao.label = l10n::localizedOr(&M::resetLayoutLabel, "Redefinir");
    padrao.variant = ui_kit::VarianteDoBotao::secundario;
    padrao.compact = true;
    if (botoes.padrao) padrao.onPressed = [d] { core::detach(d->zoomPadrao(), "AppearanceSection.zoomReset"); };
    auto* bPadrao = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(padrao));
    bPadrao->set_name("zoom_padrao");
    bPadrao->set_margin_start(scaledPx(8));
    bPadrao->set_valign(Gtk::ALIGN_CENTER);
    zoomBox->pack_start(*bPadrao, Gtk::PACK_SHRINK);
    SettingsRowOptions oz;
    oz.title = l10n::localizedOr(&M::interfaceZoom, "Zoom da interface");
    oz.subtitle = l10n::localizedOr(&M::interfaceZoomHint, "Ctrl com mais ou com menos também muda.");
    oz.icon = "zoom_in";
    oz.trailing = zoomBox;
    // Asks for the zoom buttons to go under the title once the row is narrower than
    // kLarguraEstreitaDaLinha: at 469 logical px they stack, at 470 they stay beside it.
    oz.stackTrailingWhenNarrow = true;
    grupo->addRow(linhaDasAbas("linha_zoom", std::move(oz)));

    SettingsRowOptions ol;
    ol.title = l10n::localizedOr(&M::keepSideMenuOpen, "Manter o menu lateral aberto");
    ol.subtitle = l10n::localizedOr(&M::sidebarSwitchHint, "Ctrl com B recolhe ou expande a qualquer hora.");
    ol.icon = "view_sidebar";
    // The switch gets the row's title too, so ol may be moved into the row only after this call.
    ol.trailing = interruptorDasAbas(
        "interruptor_lateral", d->lateralAberta(),
        [d](bool v) { core::detach(d->definirLateralAberta(v), "AppearanceSection.sidebar"); }, ol.title);
    // The switch passes on the state the user chose, while a tap on the row carries no value and
    // leaves the flip to the preferences.
    ol.onTap = [d] { core::detach(d->alternarLateral(), "AppearanceSection.sidebar"); };
    grupo->addRow(linhaDasAbas("linha_lateral", std::move(ol)));

    SettingsRowOptions og;
    og.title = l10n::localizedOr(&M::compactGrid, "Grade compacta");
    og.subtitle = l10n::localizedOr(&M::compactGridHint, "Pôsteres menores, mais títulos na tela.");
    og.icon = "grid_view";
    og.trailing = interruptorDasAbas(
        "interruptor_grade", d->gradeCompacta(),
        [d](bool v) { core::detach(d->definirGradeCompacta(v), "AppearanceSection.grid"); }, og.title);
    // Negates the value read at the time of the tap, not the one the row was built with: if the
    // grid was compact at build time and has been switched off since, the tap turns it on.
    og.onTap = [d] { core::detach(d->definirGradeCompacta(!d->gradeCompacta()), "AppearanceSection.grid"); };
    grupo->addRow(linhaDasAbas("linha_grade", std::move(og)));

    // This row joins the preferences' group, so it needs both objects. The category group further
    // down needs only the settings.
    if (auto a = ajustes_) {
      SettingsRowOptions oc;
      oc.title = l10n::localizedOr(&M::hideFeaturedCarouselOption, "Ocultar o carrossel de destaques");
      oc.subtitle = l10n::localizedOr(&M::featuredCarouselSwitchHint, "O início abre direto nas fileiras.");
      oc.icon = "view_carousel";
      oc.trailing = interruptorDasAbas(
          "interruptor_carrossel", a->hideFeaturedCarousel(), [a](bool v) { a->setHideFeaturedCarousel(v); }, oc.title);
      oc.onTap = [a] { a->setHideFeaturedCarousel(!a->hideFeaturedCarousel()); };
      grupo->addRow(linhaDasAbas("linha_carrossel", std::move(oc)));
    }
    append(grupo);
  }

  if (ajustes_) {
    auto* ordem = Gtk::make_managed<SettingsGroup>(
        l10n::localizedOr(&M::categoryOrderTitle, "Ordem das categorias"),
        l10n::localizedOr(&M::categoryOrderPinnedNote,
                          "Favoritos e recentes ficam sempre no topo, e conteúdo adulto no fim."));
    // One list serves the three selectors, so the loop passes it without moving it; a move on the
    // first turn would leave the later selectors without options.
    std::vector<DropdownOption<core::OrdemDasCategorias>> opcoes;
    for (auto o : kOrdensDasCategorias) opcoes.push_back({o, legendaDaOrdem(o)});
    using C = core::CatalogoDasCategorias;
    for (C catalogo : {C::filmes, C::series, C::aoVivo}) {
      // The catalogue is captured by value because the loop variable is gone by the time the user
      // picks. The section is captured as a bare pointer, so the selector must not outlive it.
      auto* seletor = Gtk::make_managed<SettingsDropdown<core::OrdemDasCategorias>>(
          ajustes_->ordemDasCategorias(catalogo), opcoes,
          [this, catalogo](const core::OrdemDasCategorias& o) { setCategoryOrder(catalogo, o); });
      // The same name identifies the selector and, with a prefix, its row: for a catalogue named x
      // they are ordem_x and linha_ordem_x.
      const std::string nome = "ordem_" + std::string(core::name(catalogo));
      seletor->set_name(nome);
      SettingsRowOptions o;
      o.title = legendaDoCatalogo(catalogo);
      o.trailing = seletor;
      o.stackTrailingWhenNarrow = true;
      ordem->addRow(linhaDasAbas("linha_" + nome, std::move(o)));
    }
    append(ordem);
  }
}

// Objects that the scope lacks arrive as null, which the section accepts. The caller owns the
// returned widget.
std::unique_ptr<Gtk::Widget> buildAppearanceSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AppearanceSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                             e.findOrNull<core::SettingsProvider>());
}

}  // namespace narvo::settings
