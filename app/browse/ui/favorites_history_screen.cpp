/*
 * Builds a two-tab page of favourites and watch history, and the tile that shows one history
 * entry. Changes in the index, the favourites or the history arrive in aoMudarOsFavoritos or
 * aoMudarOHistorico; these, like taps on a tab or a kind, end in montarChips and mostrarConteudo,
 * which compare the wanted state with the shown one before they rebuild or switch anything.
 * mostrarConteudo picks the stack page and fills a poster grid or sets the length of the list, and
 * the list has ligarTile point its tiles at entries. Reading the history starts at the first
 * mapping, not in the constructor.
 */
#include "app/browse/ui/favorites_history_screen.hpp"

#include <glibmm/main.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/browse/regras_da_minha_lista.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/browse/ui/pecas_da_pagina.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::browse::detail {

// The favourites and history page's and its history tiles' texts.
struct TextosDaMinhaLista {
  // textosDaMinhaLista fills these by position. All are strings, so a field added or moved here
  // without the same change there still compiles and shows the wrong text.
  std::string titulo, subtitulo, favoritos, historico, filmes, series, canais, limpar, limparTitulo, limparMensagem,
      voltar, semFavoritos, semFavoritosTexto, semHistorico, semHistoricoTexto, tocar, continuar, remover;
};

TextosDaMinhaLista textosDaMinhaLista() {
  using M = l10n::GeneratedMessages;
  // Looked up again on each call, so chips and tiles built later take the localisation current at
  // that moment; the literal beside each message is the fallback text.
  const auto t = l10n::currentLocalizations();
  return {l10n::localizedOr(t, &M::myStuffTitle, "Minhas Coisas"),
          l10n::localizedOr(t, &M::myStuffSubtitle, "Seus favoritos e o que você assistiu."),
          l10n::localizedOr(t, &M::favoritesTitle, "Favoritos"),
          l10n::localizedOr(t, &M::watchHistoryTitle, "Histórico"),
          l10n::localizedOr(t, &M::moviesTitle, "Filmes"),
          l10n::localizedOr(t, &M::seriesTitle, "Séries de TV"),
          l10n::localizedOr(t, &M::channelsTitle, "Canais"),
          l10n::localizedOr(t, &M::clearWatchHistory, "Limpar histórico"),
          l10n::localizedOr(t, &M::clearHistoryTitle, "Limpar o histórico inteiro?"),
          l10n::localizedOr(t, &M::clearHistoryMessage, "O seu progresso em filmes e episódios é removido deste computador."),
          l10n::localizedOr(t, &M::backAction, "Voltar"),
          l10n::localizedOr(t, &M::noFavoritesYet, "Nenhum favorito ainda"),
          l10n::localizedOr(t, &M::favoritesEmptyHint, "Use o coração em um filme, série ou canal para achar aqui."),
          l10n::localizedOr(t, &M::historyEmptyTitle, "Nada assistido ainda"),
          l10n::localizedOr(t, &M::historyEmptyHint, "Os filmes e episódios que você começar aparecem aqui."),
          l10n::localizedOr(t, &M::playAction, "Reproduzir"),
          l10n::localizedOr(t, &M::continueAction, "Continuar"),
          l10n::localizedOr(t, &M::removeFromHistory, "Remover do histórico")};
}

}  // namespace narvo::browse::detail

namespace narvo::browse {

using detail::TextosDaMinhaLista;
using detail::textosDaMinhaLista;
using catalogue::ContentItem;
using catalogue::TipoDeItem;
using library::ContentProgressModel;

namespace {

// The cover in a tile is 92 high, which leaves 24 of this height around it.
constexpr double kAlturaDoTile = 116;
// Names of the stack's children, used by index: 0 and 1 must stay the two poster grids because
// gradeVisivel_ indexes this array as well as grades_. Then come the empty favourites page (2),
// the history list (3) and the empty history page (4).
constexpr const char* kPaginas[] = {"favoritos-0", "favoritos-1", "favoritos-vazio", "historico", "historico-vazio"};

std::string legendaDoTipoDaLista(const TextosDaMinhaLista& t, TipoDeItem tipo) {
  switch (tipo) {
    case TipoDeItem::filme: return t.filmes;
    case TipoDeItem::serie: return t.series;
    case TipoDeItem::canal: return t.canais;
  }
  return {};
}

}  // namespace

// A provider absent from the scope comes back as null and the page copes with that. The clock and
// the confirmation are not looked up: they keep their defaults unless the caller sets them.
FontesDaMinhaLista fontesDaMinhaListaDe(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  FontesDaMinhaLista f;
  f.indice = e.findOrNull<catalogue::CatalogIndex>();
  f.provedor = e.findOrNull<catalogue::XtreamProvider>();
  f.progresso = e.findOrNull<library::ContentProgressProvider>();
  f.preferencias = e.findOrNull<shell::PreferenciasDesktop>();
  return f;
}

// ---- FavoritesHistoryScreen ---------------------------------------------------------------------

FavoritesHistoryScreen::FavoritesHistoryScreen(FontesDaMinhaLista fontes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      fontes_(std::move(fontes)),
      historico_(fontes_.progresso, fontes_.clock, [this] { aoMudarOHistorico(); }) {
  instalarEstiloDoCatalogo();
  set_name("minha-lista");
  // The index is dereferenced without a check throughout the page, so an empty one takes the place
  // of a missing one. The favourites provider and the preferences may stay null and are tested
  // where they are used.
  if (!fontes_.indice) fontes_.indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  const TextosDaMinhaLista t = textosDaMinhaLista();
  set_margin_start(core::scaledPx(32));
  set_margin_end(core::scaledPx(32));
  set_margin_top(core::scaledPx(24));

  titulo_.set_text(t.titulo);
  subtitulo_.set_text(t.subtitulo);
  cabecalho_.pack_start(*cabecalhoDaPagina(titulo_, subtitulo_), Gtk::PACK_EXPAND_WIDGET);
  ui_kit::ButtonOptions b;
  b.label = t.limpar;
  b.icon = "delete_sweep";
  b.variant = ui_kit::VarianteDoBotao::fantasma;
  b.onPressed = [this] { core::detach(clearHistory(), "FavoritesHistoryScreen.clearHistory"); };
  limpar_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
  limpar_->set_valign(Gtk::ALIGN_CENTER);
  // Keeps the show_all() at the end of the constructor from revealing the button; mostrarConteudo
  // alone decides when it is seen.
  limpar_->set_no_show_all(true);
  cabecalho_.pack_start(*limpar_, Gtk::PACK_SHRINK);
  pack_start(cabecalho_, Gtk::PACK_SHRINK);

  chips_.set_spacing(core::scaledPx(8));
  chips_.set_margin_top(core::scaledPx(20));
  pack_start(chips_, Gtk::PACK_SHRINK);

  pilha_.set_margin_top(core::scaledPx(16));
  pilha_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  pilha_.set_transition_duration(200);
  // Two grids, so that when the kind changes the outgoing one keeps its cards during the
  // cross-fade while the other is filled.
  for (int i = 0; i < 2; ++i) {
    PosterGrid::Options g;
    g.horizontalMargin = 0;
    // Cards are sized as for the whole page width: the page's own 32 px sides are outside the grid.
    g.ruleWidth = [this] { return core::logicalWidthFor(pilha_.get_allocated_width()) + 64; };
    grades_[i] = Gtk::manage(new PosterGrid(g));
    // The page sets no bottom margin of its own; this empty trailing box gives the 32 px below the
    // last row.
    auto* fim = Gtk::manage(new Gtk::Box());
    fim->set_size_request(-1, core::scaledPx(32));
    grades_[i]->setTrailing(fim);
    pilha_.add(*grades_[i], kPaginas[i]);
  }
  pilha_.add(*estadoVazio("favorite_border", 40, t.semFavoritos, t.semFavoritosTexto), kPaginas[2]);
  ui_kit::VirtualGridDefinition lista;
  lista.layout = [](double largura) { return ui_kit::singleColumnList(largura, 0, kAlturaDoTile, 10); };
  lista.factory = [] { return Gtk::manage(new HistoryTile()); };
  // The factory makes blank tiles and this gives them their entry, so nothing about a particular
  // entry may be fixed in HistoryTile's constructor.
  lista.bind = [this](Gtk::Widget& celula, std::size_t i) { ligarTile(celula, i); };
  lista_ = Gtk::manage(new ui_kit::VirtualGrid(lista));
  auto* fim = Gtk::manage(new Gtk::Box());
  fim->set_size_request(-1, core::scaledPx(32));
  lista_->setTrailing(fim);
  pilha_.add(*lista_, kPaginas[3]);
  pilha_.add(*estadoVazio("history_toggle_off", 40, t.semHistorico, t.semHistoricoTexto), kPaginas[4]);
  pack_start(pilha_, Gtk::PACK_EXPAND_WIDGET);

  ui_kit::listenWhileAlive(*this, *fontes_.indice, [this] {
    aoMudarOsFavoritos();
    lista_->reload();  // entries may resolve to other items now
  });
  if (fontes_.provedor) ui_kit::listenWhileAlive(*this, *fontes_.provedor, [this] {
    const std::size_t chaves = fontes_.provedor->favoriteKeySet().size() + fontes_.provedor->favoriteChannelIds().size();
    const std::string assinatura = std::to_string(chaves) + ":" + std::to_string(fontes_.indice->revision());
    if (assinatura == assinaturaDaGrade_) return;
    aoMudarOsFavoritos();
  });
  if (fontes_.preferencias) ui_kit::listenWhileAlive(*this, *fontes_.preferencias, [this] {
    // Both grids are reloaded, the hidden one too, since the next change of kind brings it back.
    for (auto* g : grades_) g->reload();
  });
  // Must come before the first mostrarConteudo: a Gtk::Stack does not switch to a child that is
  // not itself visible.
  show_all();
  aoMudarOsFavoritos();
}

FavoritesHistoryScreen::~FavoritesHistoryScreen() = default;

void FavoritesHistoryScreen::on_map() {
  Gtk::Box::on_map();
  // A widget is mapped again each time it returns to view; the flag lets the history start only
  // once. The idle callback is tied to this page by track_obj, so it is dropped if the page goes
  // away first.
  if (iniciado_) return;
  iniciado_ = true;
  // After the first frame: the page shows before the history is read.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { historico_.start(); }, *this), ui_kit::kAfterEventPriority);
}

TipoDeItem FavoritesHistoryScreen::tipoAtual() const { return tipoAtualDosFavoritos(kindFilter_, contagem_); }

void FavoritesHistoryScreen::selectTab(Tab aba) {
  if (aba == aba_) return;
  aba_ = aba;
  montarChips();
  mostrarConteudo();
}

// Needs no test for an unchanged kind: montarChips then finds the same signature and
// mostrarConteudo the same grid, and both leave the widgets alone.
void FavoritesHistoryScreen::selecionarTipo(TipoDeItem tipo) {
  kindFilter_ = tipo;
  montarChips();
  mostrarConteudo();
}

// The counts must be renewed before the two calls at the end, since the chips, the current kind
// and the choice between grid and empty page all derive from them. Passing true makes a visible
// grid take the new items even though its kind is the same.
void FavoritesHistoryScreen::aoMudarOsFavoritos() {
  if (fontes_.provedor) {
    contagem_ = contarFavoritos(*fontes_.indice, fontes_.provedor->favoriteKeySet(), fontes_.provedor->favoriteChannelIds());
    assinaturaDaGrade_ = std::to_string(fontes_.provedor->favoriteKeySet().size() +
                                        fontes_.provedor->favoriteChannelIds().size()) +
                         ":" + std::to_string(fontes_.indice->revision());
  } else {
    contagem_ = {};
  }
  montarChips();
  mostrarConteudo(true);
}

void FavoritesHistoryScreen::aoMudarOHistorico() {
  montarChips();
  mostrarConteudo();
  // Emitted last, so a listener finds the chips and the page already updated.
  historicoAplicado_.emit();
}

// A count of zero gives an empty text instead of "0"; twelve entries give "12".
std::string FavoritesHistoryScreen::seloDaAba(Tab aba) const {
  const std::size_t n = aba == Tab::favorites ? contagem_.total() : historico_.history().size();
  return n > 0 ? std::to_string(n) : "";
}

std::vector<TipoDeItem> FavoritesHistoryScreen::tiposMostrados() const {
  std::vector<TipoDeItem> out;
  // The history tab has no kind chips, and neither has an empty set of favourites; montarChips
  // then leaves out the divider too.
  if (aba_ != Tab::favorites || contagem_.total() == 0) return out;
  for (TipoDeItem k : {TipoDeItem::filme, TipoDeItem::serie, TipoDeItem::canal})
    if (contagem_.de(k) > 0) out.push_back(k);
  return out;
}

void FavoritesHistoryScreen::montarChips() {
  const TipoDeItem atual = tipoAtual();
  // Everything the chips display goes into this text, and an equal text means there is nothing to
  // rebuild. On the favourites tab with 3 films, 2 series and 5 history entries it starts
  // "0:5:5:", then the number of the current kind, then one "kind=count" part for each kind shown.
  // Anything new a chip displays must be added here, or the row goes stale.
  std::string assinatura = std::to_string(int(aba_)) + ":" + seloDaAba(Tab::favorites) + ":" + seloDaAba(Tab::history) +
                           ":" + std::to_string(int(atual));
  for (TipoDeItem k : tiposMostrados()) assinatura += "," + std::to_string(int(k)) + "=" + std::to_string(contagem_.de(k));
  if (assinatura == assinaturaDosChips_) return;
  assinaturaDosChips_ = assinatura;
  // Goes after the comparison, so the chips under the pointer survive updates that do not alter
  // them.
  ui_kit::discardChildren(chips_);
  const TextosDaMinhaLista t = textosDaMinhaLista();
  auto chip = [this](const std::string& rotulo, const std::string& icone, bool selecionado, const std::string& selo,
                     std::function<void()> tap) {
    ui_kit::ChipOptions o;
    o.label = rotulo;
    o.icon = icone;
    o.selected = selecionado;
    o.trailingText = selo;
    // After this frame: the tap rebuilds the chips, this one among them.
    o.onTap = [this, tap = std::move(tap)] {
      Glib::signal_idle().connect_once(sigc::track_obj(tap, *this), ui_kit::kAfterEventPriority);
    };
    auto* c = Gtk::manage(new ui_kit::ChipDesktop(o));
    c->set_valign(Gtk::ALIGN_CENTER);
    chips_.pack_start(*c, Gtk::PACK_SHRINK);
  };
  chip(t.favoritos, "favorite", aba_ == Tab::favorites, seloDaAba(Tab::favorites),
       [this] { selectTab(Tab::favorites); });
  chip(t.historico, "history", aba_ == Tab::history, seloDaAba(Tab::history),
       [this] { selectTab(Tab::history); });
  const auto tipos = tiposMostrados();
  if (!tipos.empty()) {
    auto* divisor = Gtk::manage(new Gtk::Box());
    divisor->set_size_request(core::scaledPx(1), core::scaledPx(20));
    divisor->set_valign(Gtk::ALIGN_CENTER);
    // 22 px each side, of which the row's spacing gives 8.
    divisor->set_margin_start(core::scaledPx(14));
    divisor->set_margin_end(core::scaledPx(14));
    ui_kit::fundoArredondado(*divisor, ui_kit::branco(0.14), 0);
    chips_.pack_start(*divisor, Gtk::PACK_SHRINK);
    for (TipoDeItem k : tipos)
      chip(legendaDoTipoDaLista(t, k), "", k == atual, std::to_string(contagem_.de(k)), [this, k] { selecionarTipo(k); });
  }
  chips_.show_all();
}

// The only place that chooses the visible page. favoritosMudaram says that the items of the
// current kind may differ, which the kind alone cannot reveal.
void FavoritesHistoryScreen::mostrarConteudo(bool favoritosMudaram) {
  const bool historico = aba_ == Tab::history;
  limpar_->set_visible(historico && !historico_.history().empty());
  std::string pagina;
  if (historico) {
    if (historico_.history().empty()) {
      pagina = kPaginas[4];
    } else {
      pagina = kPaginas[3];
      lista_->setCount(historico_.history().size());
    }
  } else {
    const TipoDeItem tipo = tipoAtual();
    // A missing provider ends here as well, so the branch below may dereference it.
    if (contagem_.de(tipo) == 0 || !fontes_.provedor) {
      pagina = kPaginas[2];
      // Forgetting the kind makes the next non-empty result count as another kind, so it is filled
      // afresh and starts at the top.
      tipoDaGrade_.reset();
    } else {
      // Another kind fades over from the other grid; the same kind changes in place.
      const bool outroTipo = tipoDaGrade_ != tipo || pilha_.get_visible_child_name() != kPaginas[gradeVisivel_];
      // Flips between 0 and 1. At the first fill tipoDaGrade_ is empty, so the index goes from 0
      // to 1 and "favoritos-1" is shown first; choosing another kind goes back to 0. Returning
      // from the history tab flips too, because the visible page is not a grid then.
      if (outroTipo) gradeVisivel_ ^= 1;
      // Favourites changed while the history tab is open touch no grid; the return to the
      // favourites tab counts as another kind and refills from the current keys.
      if (outroTipo || favoritosMudaram) {
        grades_[gradeVisivel_]->setItems(std::make_shared<const std::vector<ContentItem>>(
            favoritesOf(*fontes_.indice, tipo, fontes_.provedor->favoriteKeySet(), fontes_.provedor->favoriteChannelIds())));
        // Only a flip goes back to the top. When a favourite is added or removed within the shown
        // kind, this leaves the scroll position as it is.
        if (outroTipo) grades_[gradeVisivel_]->setOffset(0);
      }
      tipoDaGrade_ = tipo;
      pagina = kPaginas[gradeVisivel_];
    }
  }
  // Chips and counts change far more often than the page; asking for the page already shown is
  // skipped.
  if (pilha_.get_visible_child_name() != pagina) pilha_.set_visible_child(pagina);
}

std::string FavoritesHistoryScreen::paginaMostrada() const { return pilha_.get_visible_child_name(); }
bool FavoritesHistoryScreen::botaoDeLimparVisivel() const { return limpar_->get_visible(); }
// The grid filled last, even while the history or an empty page covers it.
PosterGrid& FavoritesHistoryScreen::gradeAtual() { return *grades_[gradeVisivel_]; }

void FavoritesHistoryScreen::ligarTile(Gtk::Widget& celula, std::size_t i) {
  const auto& lista = historico_.history();
  // The list may ask for a row that the history no longer has; the cell then keeps what it had.
  if (i >= lista.size()) return;
  auto* tile = dynamic_cast<HistoryTile*>(&celula);
  if (!tile) return;
  const ContentProgressModel& e = lista[i];
  // Copied because e refers into the history, which can be reloaded or shortened before the button
  // is pressed. The callback removes by id and not by row, so it still hits the right entry after
  // the rows have moved.
  const std::string id = e.contentId;
  tile->set(e, itemDoHistorico(*fontes_.indice, e), [this, id] {
    core::detach(removeHistoryEntry(id), "FavoritesHistoryScreen.removeHistoryEntry");
  });
}

// Searches only the rows that have a cell now: an entry scrolled out of reach gives null although
// it is in the history. The cells may lag behind a shortened history, hence the bounds test.
HistoryTile* FavoritesHistoryScreen::tileDe(const std::string& contentId) {
  const auto& lista = historico_.history();
  for (std::size_t i : lista_->boundIndexes()) {
    if (i < lista.size() && lista[i].contentId == contentId) return dynamic_cast<HistoryTile*>(lista_->cellAt(i));
  }
  return nullptr;
}

core::Task<void> FavoritesHistoryScreen::clearHistory() {
  // Only handed over here; the question is asked when MyListHistory calls it. A confirmarLimpeza
  // given in the sources replaces the dialog entirely.
  auto confirmar = [this]() -> core::Task<bool> {
    if (fontes_.confirmarLimpeza) return fontes_.confirmarLimpeza(this);
    const TextosDaMinhaLista t = textosDaMinhaLista();
    ui_kit::ConfirmationOptions o;
    o.icon = "history_toggle_off";
    o.destructive = true;
    o.cancelLabel = t.voltar;
    return ui_kit::mostrarConfirmacao(this, t.limparTitulo, t.limparMensagem, t.limpar, o);
  };
  return historico_.clearHistory(std::move(confirmar));
}

using catalogue::ContentItem;
using detail::TextosDaMinhaLista;
using detail::textosDaMinhaLista;
using library::ContentProgressModel;

// Builds the fixed parts without an entry. The button callbacks capture only the tile and read its
// members when pressed, so set() can give it another entry without connecting them again.
HistoryTile::HistoryTile() {
  definirAnel({12, 2, 2});
  linha_.get_style_context()->add_class("nv-tile-do-historico");
  linha_.set_spacing(core::scaledPx(16));
  ui_kit::ImageOptions imagem;
  imagem.largura = 62;
  imagem.raioDaBorda = 8;
  imagem.marker.icone = "movie";
  imagem.marker.compacta = true;
  capa_ = Gtk::manage(new ui_kit::ImagemDoConteudo(imagem));
  capa_->set_size_request(core::scaledPx(62), core::scaledPx(92));
  capa_->set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(*capa_, Gtk::PACK_SHRINK);

  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  for (Gtk::Label* l : {&titulo_, &subtitulo_, &data_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_lines(1);
  }
  ui_kit::estiloDoTexto(titulo_, ui_kit::paleta::textoClaro, 15.5, 600);
  ui_kit::estiloDoTexto(subtitulo_, ui_kit::paleta::textoSuave, 13);
  subtitulo_.set_margin_top(core::scaledPx(4));
  // An entry without an episode line must not regain an empty label through show_all(); set()
  // shows it according to its text.
  subtitulo_.set_no_show_all(true);
  ui_kit::estiloDoTexto(data_, ui_kit::paleta::textoApagado, 12);
  data_.set_margin_top(core::scaledPx(8));
  barra_.set_size_request(-1, core::scaledPx(4));
  barra_.set_margin_top(core::scaledPx(10));
  barra_.signal_draw().connect(sigc::mem_fun(*this, &HistoryTile::desenharBarra));
  // The bar asks for no width of its own. This start-aligned box holds it at 240 px while the
  // column around it grows with the window.
  auto* largura = Gtk::manage(new Gtk::Box());
  largura->set_size_request(core::scaledPx(240), -1);
  largura->set_halign(Gtk::ALIGN_START);
  largura->pack_start(barra_, true, true);
  coluna->pack_start(titulo_, Gtk::PACK_SHRINK);
  coluna->pack_start(subtitulo_, Gtk::PACK_SHRINK);
  coluna->pack_start(*largura, Gtk::PACK_SHRINK);
  coluna->pack_start(data_, Gtk::PACK_SHRINK);
  linha_.pack_start(*coluna, Gtk::PACK_EXPAND_WIDGET);

  const TextosDaMinhaLista t = textosDaMinhaLista();
  ui_kit::ButtonOptions b;
  b.label = t.continuar;
  b.icon = "play_arrow";
  b.variant = ui_kit::VarianteDoBotao::secundario;
  b.compact = true;
  b.onPressed = [this] { tocar(); };
  tocar_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
  tocar_->set_valign(Gtk::ALIGN_CENTER);
  tocar_->set_no_show_all(true);
  linha_.pack_start(*tocar_, Gtk::PACK_SHRINK);
  ui_kit::IconButtonOptions f;
  f.icon = "close";
  f.tooltip = t.remover;
  f.size = 36;
  f.iconSize = 20;
  f.onPressed = [this] { remover(); };
  fechar_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(f));
  fechar_->set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(*fechar_, Gtk::PACK_SHRINK);
  add(linha_);
  show_all();
}

// Runs each time a cell is given an entry, so every part that depends on the entry must be set
// here, also when it is absent; whatever is skipped would still show the previous one. The members
// are stored first because the texts, the bar and the handlers read them.
void HistoryTile::set(ContentProgressModel entrada, std::optional<ContentItem> item, std::function<void()> remover) {
  entrada_ = std::move(entrada);
  item_ = std::move(item);
  remover_ = std::move(remover);
  const auto* t = l10n::currentLocalizations().get();
  const std::string titulo = tituloDoHistorico(entrada_, item_);
  titulo_.set_text(titulo);
  const std::string sub = subtituloDoHistorico(t, entrada_);
  subtitulo_.set_text(sub);
  subtitulo_.set_visible(!sub.empty());
  data_.set_text(dataDoHistorico(t, entrada_));
  std::optional<std::string> capa = entrada_.contentThumbnail;
  // The entry's own thumbnail wins. A missing or empty one falls back to the poster of the
  // catalogue item, and without an item the value passes on as it is, with the film marker.
  if ((!capa || capa->empty()) && item_) capa = item_->posterUrl();
  ui_kit::MarkerOptions marcador;
  marcador.icone = "movie";
  marcador.compacta = true;
  capa_->definirUrl(capa, marcador);
  completa_ = entrada_.isWatched();
  valor_ = valorDaBarraDoHistorico(entrada_);
  // The drawing area does not know that valor_ and completa_ changed, so it has to be asked to
  // repaint.
  barra_.queue_draw();
  const TextosDaMinhaLista textos = textosDaMinhaLista();
  tocar_->definirRotulo(completa_ ? textos.tocar : textos.continuar);
  tocar_->set_visible(item_.has_value());
  // Built anew on each call: without a catalogue item the options are disabled and carry no
  // handlers, so nothing can be opened or played from the row, while removing still works through
  // its own button.
  ui_kit::InteractiveAreaOptions o;
  o.enabled = item_.has_value();
  o.semanticLabel = titulo;
  if (item_) {
    o.onTap = [this] {
      // Tests and reads item_ at the moment of the tap, so it opens the item the tile holds then.
      if (item_) core::detach(ContentActions::openContent(this, *item_), "HistoryTile.abrir");
    };
    o.onDoubleTap = [this] { tocar(); };
  }
  definirOpcoes(std::move(o));
}

bool HistoryTile::temBotaoDeTocar() const { return tocar_->get_visible(); }
std::string HistoryTile::rotuloDoBotaoDeTocar() const { return tocar_->opcoesDoBotao().label; }

void HistoryTile::remover() {
  // Empty until the first set(), when a press has nothing to remove.
  if (remover_) remover_();
}

// Reached from both the button and a double click. The button is hidden without an item, but the
// test keeps the dereference valid on every path.
void HistoryTile::tocar() {
  if (item_) core::detach(ContentActions::playContent(this, *item_), "HistoryTile.tocar");
}

bool HistoryTile::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = barra_.get_allocated_width(), h = barra_.get_allocated_height();
  ui_kit::caminhoArredondado(cr, 0, 0, w, h, h / 2);
  cr->set_source_rgba(1, 1, 1, 0.12);
  cr->fill();
  // A watched entry fills the whole bar whatever fraction was saved.
  const double v = completa_ ? 1.0 : valor_;
  if (v > 0) {
    // The fill is never narrower than the bar is high, so its rounded ends keep their shape. On a
    // bar of 240 by 4, a value of 0.25 gives 60 px, while 0.01 would give 2.4 and is raised to 4.
    // Zero draws only the track.
    ui_kit::caminhoArredondado(cr, 0, 0, std::max(h, w * v), h, h / 2);
    const ui_kit::Cor cor = completa_ ? ui_kit::paleta::verdeDeSucesso : ui_kit::paleta::vermelhoDaMarca;
    // Cairo takes channels from 0 to 1, so the colour's 0 to 255 values are divided; alfa is
    // already on that scale.
    cr->set_source_rgba(cor.r / 255.0, cor.g / 255.0, cor.b / 255.0, cor.alfa);
    cr->fill();
  }
  return true;
}

}  // namespace narvo::browse
