/*
 * Builds the widgets of a details page, from the title down to the row of similar titles. The
 * builders return managed widgets that the container they are packed into will own; those with
 * nothing to show may return null, which trocarFilho accepts as "empty this place". Similar titles
 * pass through a chain: ocultoComoNoCatalogo makes the filter, similarTitles picks the items,
 * fileiraDeSemelhantes turns them into a row and addSimilarTitles packs it. Texts are looked up
 * when a widget is built, with a Portuguese fallback.
 */
#include "app/browse/ui/pecas_das_telas_de_detalhes.hpp"


#include <glibmm/main.h>

#include <cmath>
#include <set>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/capa_dos_detalhes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"
#include "app/ui_kit/ui/item_de_metadado.hpp"
#include "app/ui_kit/ui/linha_de_metadados.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/ui/rotulo_e_valor.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;

namespace {

// Locale for number formatting; without localizations it is Portuguese, matching the fallback
// texts.
std::string localidade() {
  auto t = l10n::currentLocalizations();
  return t ? t->localeName() : std::string("pt");
}

}  // namespace

void avisarFalha(const std::exception_ptr& falha, std::string_view onde) {
  ui_kit::ToastOptions aviso;
  aviso.error = true;
  ui_kit::mostrarAviso(core::shownErrorText(falha, onde), aviso);
}

ui_kit::BotaoDesktop* botaoDosDetalhes(std::string rotulo, std::string icone, ui_kit::VarianteDoBotao variante,
                                       std::function<void()> acao, bool autofocus) {
  ui_kit::ButtonOptions o;
  o.label = std::move(rotulo);
  o.icon = std::move(icone);
  o.variant = variante;
  o.onPressed = std::move(acao);
  o.autofocus = autofocus;
  return Gtk::manage(new ui_kit::BotaoDesktop(std::move(o)));
}

// The label names what a press will do, not the present state, as rotuloDoAssistido does too: a
// favourite gets the remove text. It has to be fetched again after each toggle.
std::string rotuloDoFavorito(bool favorito) {
  return favorito ? l10n::localizedOr(&l10n::AppLocalizations::removeFromFavorites, "Remover dos Favoritos")
                  : l10n::localizedOr(&l10n::AppLocalizations::addToFavorites, "Adicionar aos Favoritos");
}

std::string rotuloDoAssistido(bool assistido) {
  return assistido ? l10n::localizedOr(&l10n::AppLocalizations::markAsUnwatched, "Marcar como Não Assistido")
                   : l10n::localizedOr(&l10n::AppLocalizations::markAsWatched, "Marcar como Assistido");
}

Gtk::Label* rotuloDeUmaLinha(const std::string& texto, std::optional<ui_kit::Cor> cor, double tamanho, int peso) {
  auto* l = ui_kit::rotuloComEstilo(texto, cor, tamanho, peso);
  l->set_line_wrap(false);
  // -1 lifts both character limits, so GTK sizes the label from its text.
  l->set_width_chars(-1);
  l->set_max_width_chars(-1);
  return l;
}

Gtk::Label* tituloDosDetalhes(const std::string& titulo) {
  auto* l = ui_kit::rotuloComEstilo(titulo, ui_kit::paleta::textoClaro, 38, 700);
  // GTK applies a line limit only to a label that both wraps and ellipsizes: the wrap comes from
  // rotuloComEstilo, the ellipsis from the next call. Drop either and a long title is no longer
  // held to three lines.
  l->set_lines(3);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  l->set_max_width_chars(40);
  return l;
}

Gtk::Widget* buildGenreChips(const std::vector<std::string>& genres) {
  std::vector<Gtk::Widget*> chips;
  // Takes the first five in the order given; an empty list still yields a row, with no chips in
  // it, not null.
  for (std::size_t i = 0; i < genres.size() && i < 5; ++i) {
    // One look for the text and its box: a second estiloProprio call replaces the first.
    auto* chip = rotuloDeUmaLinha(genres[i], std::nullopt, 0, 0);
    // The sizes are fixed at the UI scale of this moment. The 999px radius is far more than half a
    // chip's height, so its ends become half circles.
    ui_kit::estiloProprio(*chip, "color: " + ui_kit::branco(0.9).css() +
                                     "; font-size: " + ui_kit::cssPxDeTexto(12, core::currentUiScale()) +
                                     "; font-weight: 600; background-color: " + ui_kit::branco(0.08).css() +
                                     "; border: 1px solid " + ui_kit::branco(0.14).css() +
                                     "; border-radius: 999px; padding: " + std::to_string(core::scaledPx(4)) + "px " +
                                     std::to_string(core::scaledPx(10)) + "px;");
    chips.push_back(chip);
  }
  ui_kit::MetadataRowOptions o;
  o.spacing = 8;
  o.centered = false;
  auto* linha = Gtk::manage(new ui_kit::LinhaDeMetadados(chips, o));
  linha->show_all();
  return linha;
}

Gtk::Widget* linhaDeBotoes(const std::vector<Gtk::Widget*>& botoes) {
  std::vector<Gtk::Widget*> presentes;
  // A page may pass null for a button it does not offer; the others keep their order.
  for (Gtk::Widget* b : botoes)
    if (b) presentes.push_back(b);
  ui_kit::MetadataRowOptions o;
  o.spacing = 10;
  o.lineSpacing = 10;
  o.centered = false;
  auto* linha = Gtk::manage(new ui_kit::LinhaDeMetadados(presentes, o));
  linha->show_all();
  return linha;
}

Gtk::Widget* sinopseDosDetalhes(const std::string& plot) {
  auto* s = Gtk::manage(new ui_kit::SinopseExpansivel(plot));
  // Fill gives the plot the width of its column; aligned to the start it would get no more than
  // its natural width.
  s->set_halign(Gtk::ALIGN_FILL);
  s->show_all();
  return s;
}

Gtk::Widget* creditosDosDetalhes(const std::string& director, const std::string& cast) {
  // Decided before anything is built; the caller must check for null before packing.
  if (director.empty() && cast.empty()) return nullptr;
  auto t = l10n::currentLocalizations();
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  caixa->set_spacing(core::scaledPx(6));
  caixa->set_halign(Gtk::ALIGN_START);
  if (!director.empty()) {
    auto* l = Gtk::manage(new ui_kit::RotuloEValor(l10n::localizedOr(t, &l10n::GeneratedMessages::directorLabel, "Direção"), director));
    l->set_max_width_chars(90);
    caixa->pack_start(*l, Gtk::PACK_SHRINK);
  }
  if (!cast.empty()) {
    auto* l = Gtk::manage(new ui_kit::RotuloEValor(l10n::localizedOr(t, &l10n::GeneratedMessages::castLabel, "Elenco"), cast));
    l->set_max_width_chars(90);
    caixa->pack_start(*l, Gtk::PACK_SHRINK);
  }
  caixa->show_all();
  return caixa;
}

std::string textoDaNota(double nota) { return ui_kit::formatarNumeroPadrao(nota, 1, localidade()); }

// The filter is a snapshot: the hidden category names are worked out here, once, and a later
// change to the parental state or the catalogue does not reach a function already returned. Ask
// for a new one whenever the similar titles are rebuilt.
std::function<bool(const ContentItem&)> ocultoComoNoCatalogo(const catalogue::CatalogIndex& index,
                                                            catalogue::TipoDeItem kind,
                                                            const settings::ParentalControlProvider* parental) {
  TesteAdultoMemorizado teste;
  // The state must be set before titulosOcultos runs, as that call uses the test to decide which
  // sections are hidden.
  teste.definirEstado(estadoParentalDe(parental));
  // Any kind other than a series is looked up in the movie sections.
  const auto& secoes = kind == catalogue::TipoDeItem::serie ? index.seriesSections() : index.movieSections();
  // Shared, so that copies of the returned function use one set instead of duplicating it.
  auto ocultos = std::make_shared<std::set<std::string, std::less<>>>(titulosOcultos(secoes, teste, {}));
  // An empty std::function stands for "hide nothing". Calling it would throw, so test it first.
  if (ocultos->empty()) return {};
  return [ocultos](const ContentItem& item) { return ocultos->contains(item.categoryDisplayName()); };
}

Gtk::Widget* fileiraDeSemelhantes(const ContentItem& item, std::vector<ContentItem> titulos, double larguraDaJanela) {
  if (titulos.empty()) return nullptr;
  // The callbacks below outlive this call and may be copied; through the shared pointer they all
  // read the same list.
  auto lista = std::make_shared<std::vector<ContentItem>>(std::move(titulos));
  // Logical width, fixed when the row is built: a resized window needs a new row to get new card
  // widths.
  const double c = posterCardWidth(larguraDaJanela);
  auto t = l10n::currentLocalizations();
  OpcoesDaFileira o;
  // The kind is part of the key because a movie and a series could carry the same id: 12 gives
  // "semelhantes:filme:12" and "semelhantes:serie:12".
  o.rowKey = std::string(item.kind() == catalogue::TipoDeItem::serie ? "semelhantes:serie:" : "semelhantes:filme:") +
             std::string(item.id());
  o.title = l10n::localizedOr(t, &l10n::GeneratedMessages::moreLikeThis, "Mais como este");
  o.itemCount = lista->size();
  o.itemWidth = c;
  // Poster height plus 54 for the title and meta line beneath. With a 2:3 poster, a card 160 wide
  // is 240 + 54 = 294 high.
  o.itemHeight = c / kPosterRatio + 54;
  // A new card starts on the first title merely to have an item; ligar points it at its own. The
  // early return for an empty list is what makes front() valid here.
  o.fabrica = [lista, c] { return Gtk::manage(new PosterCard(lista->front(), c)); };
  // The cast relies on fabrica creating nothing but PosterCards. An index past the end leaves the
  // card as it was, and setItem without further arguments clears any progress bar, rank or
  // subtitle.
  o.ligar = [lista, c](Gtk::Widget& w, std::size_t i) {
    if (i < lista->size()) static_cast<PosterCard&>(w).setItem((*lista)[i], c);
  };
  auto* fileira = Gtk::manage(new ContentRow(std::move(o)));
  fileira->show_all();
  return fileira;
}

SimilarTitlesRow addSimilarTitles(Gtk::Box& page, const catalogue::CatalogIndex* index, const ContentItem& item,
                                  const settings::ParentalControlProvider* parental, double windowWidth, double marginTop) {
  SimilarTitlesRow out;
  if (!index) return out;
  std::vector<ContentItem> titulos = similarTitles(*index, item, ocultoComoNoCatalogo(*index, item.kind(), parental));
  // Counted before the move on the next line, which leaves the vector without its titles.
  out.count = titulos.size();
  out.row = fileiraDeSemelhantes(item, std::move(titulos), windowWidth);
  if (out.row) {
    out.row->set_margin_top(core::scaledPx(marginTop));
    page.pack_start(*out.row, Gtk::PACK_SHRINK);
  }
  return out;
}

Gtk::Widget* linhaDeMetadadosDosDetalhes(const ValoresDoCabecalho& v, const ContentItem& item,
                                         std::optional<std::string> extra, bool assistido) {
  std::vector<Gtk::Widget*> itens;
  // A rating of 0 counts as no rating and gets no star. The order of these pushes is the order on
  // screen.
  if (v.rating && *v.rating > 0) itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(textoDaNota(*v.rating), "star")));
  if (v.year) itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(*v.year)));
  if (v.duration)
    itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(
        shell::formatarDuracao(std::chrono::duration_cast<std::chrono::microseconds>(*v.duration)))));
  if (extra) itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(*extra)));
  // The raw pointer is valid until this statement ends, which is enough because the caption is
  // kept as a string of its own. An empty caption adds no entry.
  const std::string categoria = specialCategoryCaption(l10n::currentLocalizations().get(), item.categoryDisplayName());
  if (!categoria.empty())
    itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(categoria, "", ui_kit::paleta::textoSuave)));
  if (assistido)
    itens.push_back(Gtk::manage(new ui_kit::ItemDeMetadado(l10n::localizedOr(&l10n::AppLocalizations::watchedBadge, "Assistido"),
                                                           "check_circle", ui_kit::paleta::verdeDeSucesso)));
  auto* linha = Gtk::manage(new ui_kit::LinhaDeMetadados(itens));
  linha->set_halign(Gtk::ALIGN_START);
  linha->show_all();
  return linha;
}

double larguraDaJanelaDe(Gtk::Widget& contexto) {
  Gtk::Widget* janela = contexto.get_toplevel();
  const int w = janela ? janela->get_width() : 0;
  // GTK reports a width of 1 until a widget is allocated, and get_toplevel returns the topmost
  // ancestor, or the widget itself, when there is no window. Both cases therefore end in 1280
  // instead of cards sized for a 1 px window.
  return w > 1 ? core::logicalWidthFor(w) : 1280;
}

std::tuple<std::shared_ptr<catalogue::XtreamProvider>, std::shared_ptr<library::ContentProgressProvider>,
           std::shared_ptr<catalogue::CatalogIndex>, std::shared_ptr<settings::ParentalControlProvider>,
           std::shared_ptr<shell::NavegacaoDesktop>>
detailsProviders(Gtk::Widget& contexto) {
  // The tuple shares ownership, so the providers found stay alive while the caller holds it.
  auto& escopo = ui_kit::scopeOf(&contexto);
  return {escopo.findOrNull<catalogue::XtreamProvider>(), escopo.findOrNull<library::ContentProgressProvider>(),
          escopo.findOrNull<catalogue::CatalogIndex>(), escopo.findOrNull<settings::ParentalControlProvider>(),
          escopo.findOrNull<shell::NavegacaoDesktop>()};
}

void trocarFilho(Gtk::Box& lugar, Gtk::Widget* novo) {
  // The old content goes first, so `novo` must not already be a child of `lugar`.
  ui_kit::discardChildren(lugar);
  if (novo) {
    lugar.pack_start(*novo, Gtk::PACK_SHRINK);
    // Shows `novo` alone, not its descendants; the row, plot and credits builders above have
    // already called show_all on theirs.
    novo->show();
  }
}

}  // namespace narvo::browse
