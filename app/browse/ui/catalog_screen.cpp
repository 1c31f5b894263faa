/*
 * Runs the movie or series catalogue: a category sidebar, a header with filter and sort controls,
 * a trending row and the poster grid. selecao_ holds the key of the shown list, and selectCategory
 * changes it, asking for the PIN first when the category is locked. Changes in the sources rerun
 * the rebuild steps they affect; atualizarItens picks the base list and passes it to lista_, whose
 * result reaches the grid through mostrarItens. Width changes go from on_size_allocate through an
 * idle call to aplicarLargura.
 */
#include "app/browse/ui/catalog_screen.hpp"

#include <glibmm/main.h>

#include <algorithm>

#include "app/browse/ui/catalogue_page_parts.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/browse/ui/trending_row.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/settings/ui/portao_parental.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

using detail::caption;
using detail::textosDoCatalogo;
using detail::TextosDoCatalogo;

namespace {

// The quick menu lists at most this many categories; with 41 or more it also gets an entry that
// opens the searchable dialog.
constexpr std::size_t kCategoriasNoMenu = 40;



// Fills a row made by linhaDeCategoria again: icon, label, and the count or a lock.
void preencherLinha(ui_kit::AreaInterativaDesktop& area, const std::string& icone, const std::string& rotulo,
                    std::optional<std::size_t> contagem, bool bloqueada) {
  // The child has to be the box that linhaDeCategoria added, since the cast is not checked.
  auto* caixa = static_cast<Gtk::Box*>(area.get_child());
  ui_kit::discardChildren(*caixa);
  if (!icone.empty()) caixa->pack_start(*ui_kit::criarIcone(icone, 18), Gtk::PACK_SHRINK);
  auto* r = Gtk::manage(new Gtk::Label(rotulo));
  r->get_style_context()->add_class("rotulo");
  r->set_xalign(0);
  r->set_ellipsize(Pango::ELLIPSIZE_END);
  caixa->pack_start(*r, Gtk::PACK_EXPAND_WIDGET);
  // The lock takes the place of the count, so a locked category does not show how many items it
  // has.
  if (bloqueada) {
    caixa->pack_end(*ui_kit::criarIcone("lock_outline", 16), Gtk::PACK_SHRINK);
  } else if (contagem) {
    auto* c = Gtk::manage(new Gtk::Label(std::to_string(*contagem)));
    c->get_style_context()->add_class("contagem");
    caixa->pack_end(*c, Gtk::PACK_SHRINK);
  }
  caixa->show_all();
}

// One sidebar or list row (36 high, radius 8, 12 of padding).
ui_kit::AreaInterativaDesktop* linhaDeCategoria(const std::string& icone, const std::string& rotulo,
                                                std::optional<std::size_t> contagem, bool bloqueada,
                                                std::function<void()> aoEscolher) {
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(aoEscolher);
  o.semanticLabel = rotulo;
  auto* area = Gtk::manage(new ui_kit::AreaInterativaDesktop(o));
  area->get_style_context()->add_class("nv-linha-da-categoria");
  area->set_size_request(-1, core::scaledPx(36));
  area->definirAnel({8, 1, 2});
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  caixa->set_margin_start(core::scaledPx(12));
  caixa->set_margin_end(core::scaledPx(12));
  // The box must be in place before preencherLinha, which reaches it through the area's child.
  area->add(*caixa);
  preencherLinha(*area, icone, rotulo, contagem, bloqueada);
  return area;
}

// A 38 px field over `texto` with its clear button; Escape empties it.
ui_kit::CampoDeTextoDesktop* campoQueFiltra(const Glib::RefPtr<Gtk::EntryBuffer>& texto, const std::string& dica,
                                            const std::string& icone, std::function<void(const std::string&)> mudou,
                                            bool autofocus = false) {
  ui_kit::FieldOptions campo;
  campo.controller = texto;
  campo.hint = dica;
  campo.prefixIcon = icone;
  campo.clearButton = true;
  campo.autofocus = autofocus;
  campo.height = 38;
  campo.onChanged = std::move(mudou);
  // The lambda holds its own reference to the buffer, so the buffer lives as long as the callback
  // does.
  campo.onEscape = [texto] { texto->set_text(""); };
  return Gtk::manage(new ui_kit::CampoDeTextoDesktop(campo));
}

// Shares a list that lives inside b without copying its items: the pointer returned refers to
// lista but owns b, so the build stays alive while a grid or a pending request still uses it.
// lista has to belong to b, or nothing keeps it alive.
ListaDeItens semCopia(std::shared_ptr<const catalogue::CatalogIndex::Build> b, const std::vector<ContentItem>& lista) {
  return ListaDeItens(std::move(b), &lista);
}

}  // namespace

// Sidebar width for a logical window width: 879 gives 0 (no sidebar), 880 to 1249 give 240, and
// 1250 or more give 280.
double larguraDaLateral(double w) { return w < 880 ? 0 : w >= 1250 ? 280 : 240; }

// Sources absent from the scope stay null. pedirPin is not set here; the constructor gives it its
// default.
FontesDoCatalogo fontesDoCatalogoDe(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  FontesDoCatalogo f;
  f.indice = e.findOrNull<catalogue::CatalogIndex>();
  f.provedor = e.findOrNull<catalogue::XtreamProvider>();
  f.parental = e.findOrNull<settings::ParentalControlProvider>();
  f.navegacao = e.findOrNull<shell::NavegacaoDesktop>();
  f.preferencias = e.findOrNull<shell::PreferenciasDesktop>();
  return f;
}

// ---- CatalogScreen ------------------------------------------------------------------------------

CatalogScreen::CatalogScreen(TipoDeItem kind, FontesDoCatalogo fontes)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), kind_(kind), fontes_(std::move(fontes)) {
  instalarEstiloDoCatalogo();
  set_name(kind == TipoDeItem::filme ? "catalogo-filmes" : "catalogo-series");
  // An empty index stands in for a missing one, so the other methods can use fontes_.indice
  // without checking it.
  if (!fontes_.indice) fontes_.indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  if (!fontes_.pedirPin) fontes_.pedirPin = [](Gtk::Widget* w) { return settings::askParentalPin(w); };
  const TextosDoCatalogo t = textosDoCatalogo();

  // The widgets are created before the refresh calls below, which write to the sidebar list, the
  // header button and the grid through their pointers.
  criarLateral(t.buscarCategorias);
  criarCabecalho(t.todos, t.filtrar);
  criarGrade();
  ouvirFontes();

  // Comes first because montarLateral reads the locks and atualizarItens the hidden titles that it
  // works out.
  atualizarParental();
  montarLateral();
  atualizarCabecalho();
  aplicarLargura();
  atualizarItens();
  show_all();
}

// The category sidebar: its search field and the virtual list of its rows.
void CatalogScreen::criarLateral(const std::string& dicaDaBusca) {
  lateral_.get_style_context()->add_class("nv-catalogo-lateral");
  textoDaLateral_ = Gtk::EntryBuffer::create();
  buscaDaLateral_ = campoQueFiltra(textoDaLateral_, dicaDaBusca, "search", [this](const std::string&) { montarLateral(); });
  buscaDaLateral_->set_margin_start(core::scaledPx(12));
  buscaDaLateral_->set_margin_end(core::scaledPx(12));
  buscaDaLateral_->set_margin_top(core::scaledPx(20));
  buscaDaLateral_->set_margin_bottom(core::scaledPx(10));
  lateral_.pack_start(*buscaDaLateral_, Gtk::PACK_SHRINK);
  linhasDaLateral_.set_margin_start(core::scaledPx(8));
  linhasDaLateral_.set_margin_end(core::scaledPx(8));
  linhasDaLateral_.set_spacing(core::scaledPx(2));
  ui_kit::VirtualGridDefinition lista;
  // 8, 36 and 2 repeat the side margin, row height and spacing of the fixed rows, so both kinds of
  // row line up. Change them together.
  lista.layout = [](double largura) { return ui_kit::singleColumnList(largura, 8, 36, 2); };
  // Cells start blank with no action; bind gives a cell its row's text and tap action each time it
  // is reused.
  lista.factory = [this]() -> Gtk::Widget* {
    auto* celula = linhaDeCategoria("", "", std::nullopt, false, nullptr);
    return celula;
  };
  lista.bind = [this](Gtk::Widget& celula, std::size_t i) {
    // The list holds only the categories, while linhas_ starts with the fixed rows. With "all" and
    // favourites present linhasFixas_ is 2, so cell 0 shows linhas_[2].
    const std::size_t n = linhasFixas_ + i;
    if (n >= linhas_.size()) return;
    const LinhaDaLateral& l = linhas_[n];
    auto& area = static_cast<ui_kit::AreaInterativaDesktop&>(celula);
    preencherLinha(area, "", l.rotulo, l.contagem, l.bloqueada);
    // Starts from the cell's present options, so that only the action and the spoken label change.
    ui_kit::InteractiveAreaOptions o = area.opcoes();
    // Copied because montarLateral clears linhas_, and a reference kept by the tap action would
    // dangle.
    const std::string chave = l.chave;
    o.onTap = [this, chave] { escolherLinha(chave); };
    o.semanticLabel = l.rotulo;
    area.definirOpcoes(std::move(o));
    // Both branches are needed: a reused cell may still carry the class from the row it showed
    // before.
    if (l.chave == selecao_)
      area.get_style_context()->add_class("selecionado");
    else
      area.get_style_context()->remove_class("selecionado");
  };
  listaDaLateral_ = Gtk::manage(new ui_kit::VirtualGrid(lista));
  listaDaLateral_->setLeading(&linhasDaLateral_);
  auto* fimDaLateral = Gtk::manage(new Gtk::Box());
  fimDaLateral->set_size_request(-1, core::scaledPx(16));
  listaDaLateral_->setTrailing(fimDaLateral);
  lateral_.pack_start(*listaDaLateral_, Gtk::PACK_EXPAND_WIDGET);
  // Leaves showing the sidebar to aplicarLargura, which clears this flag when the width has room
  // for it.
  lateral_.set_no_show_all(true);
  pack_start(lateral_, Gtk::PACK_SHRINK);
}

// The title line with the category button, the filter and the sort button, and the trending row.
void CatalogScreen::criarCabecalho(const std::string& rotuloDeTodos, const std::string& dicaDoFiltro) {
  titulo_.get_style_context()->add_class("nv-titulo-da-pagina");
  titulo_.set_xalign(0);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo_.set_hexpand(true);
  contagem_.get_style_context()->add_class("nv-contagem-da-pagina");
  contagem_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::ButtonOptions cat;
  cat.label = rotuloDeTodos;
  cat.icon = "category";
  cat.variant = ui_kit::VarianteDoBotao::secundario;
  cat.onPressed = [this] { abrirMenuDeCategorias(); };
  // Not packed here, nor are the title, count, filter and sort button: atualizarCabecalho places
  // them according to the width.
  botaoDeCategoria_ = Gtk::manage(new ui_kit::BotaoDesktop(cat));
  botaoDeCategoria_->set_halign(Gtk::ALIGN_START);
  textoDoFiltro_ = Gtk::EntryBuffer::create();
  filtro_ = campoQueFiltra(textoDoFiltro_, dicaDoFiltro, "filter_list", [this](const std::string&) { atualizarItens(); });
  filtro_->set_size_request(core::scaledPx(240), -1);
  filtro_->set_valign(Gtk::ALIGN_CENTER);
  // Only a pointer to the button inside seletorDeOrdem_, which must outlive its use here.
  botaoDeOrdem_ = &seletorDeOrdem_.botao();
  botaoDeOrdem_->set_valign(Gtk::ALIGN_CENTER);
  linhaDoCabecalho_.set_column_spacing(core::scaledPx(10));
  linhaDoCabecalho_.set_row_spacing(core::scaledPx(12));
  cabecalho_.set_margin_start(core::scaledPx(32));
  cabecalho_.set_margin_end(core::scaledPx(32));
  cabecalho_.set_margin_top(core::scaledPx(24));
  cabecalho_.set_margin_bottom(core::scaledPx(18));
  cabecalho_.pack_start(linhaDoCabecalho_, Gtk::PACK_SHRINK);
  topo_.pack_start(cabecalho_, Gtk::PACK_SHRINK);
  topo_.pack_start(fileira_, Gtk::PACK_SHRINK);
  OpcoesDoTrendingRow emAlta;
  emAlta.kind = kind_;
  emAlta.index = fontes_.indice;
  emAlta.oculto = [this](const catalogue::ContentItem& item) { return itemOculto(item); };
  tendencias_ = Gtk::manage(new TrendingRow(std::move(emAlta)));
  fileira_.pack_start(*tendencias_, Gtk::PACK_SHRINK);
  vazio_.get_style_context()->add_class("nv-vazio-da-pagina");
  vazio_.set_size_request(-1, core::scaledPx(320));
  // A show_all on the page must not reveal the empty message; mostrarItens shows it only for an
  // empty list.
  vazio_.set_no_show_all(true);
  topo_.pack_start(vazio_, Gtk::PACK_SHRINK);
}

void CatalogScreen::criarGrade() {
  // topo_ is handed to the grid rather than packed into this box, so the header and trending row
  // are placed by the grid.
  grade_ = detail::gradeDaPagina(topo_);
  grade_->set_hexpand(true);
  pack_start(*grade_, Gtk::PACK_EXPAND_WIDGET);
}

// Follows the index, favourites, parental control, filter requests and preferences.
void CatalogScreen::ouvirFontes() {
  // These listeners are tied to this widget's life, which is what lets the callbacks capture this.
  if (fontes_.indice) ui_kit::listenWhileAlive(*this, *fontes_.indice, [this] { aoMudarOIndice(); });
  if (fontes_.provedor) {
    ui_kit::listenWhileAlive(*this, *fontes_.provedor, [this] {
      // montarLateral stored the count it showed. A notice that leaves the count as it was ends
      // here, without rebuilding the rows and the grid.
      if (favoritos() == favoritosDaBase_) return;
      montarLateral();
      atualizarCabecalho();
      atualizarItens();
    });
  }
  if (fontes_.parental) ui_kit::listenWhileAlive(*this, *fontes_.parental, [this] {
    atualizarParental();
    montarLateral();
    atualizarItens();
  });
  if (fontes_.navegacao) ui_kit::listenWhileAlive(*this, fontes_.navegacao->focoPendente, [this] { applyFilterRequest(); });
  if (fontes_.preferencias) ui_kit::listenWhileAlive(*this, *fontes_.preferencias, [this] { grade_->reload(); });
}

// The body runs before the member boxes are destroyed, so a button still inside the header is left
// to its container and is not deleted twice.
CatalogScreen::~CatalogScreen() {
  // Shown only in a narrow window without the sidebar; out of the header it has no owner.
  if (botaoDeCategoria_ && !botaoDeCategoria_->get_parent()) delete botaoDeCategoria_;
}

Gtk::Entry& CatalogScreen::campoDoFiltro() { return filtro_->entrada(); }
Gtk::Entry& CatalogScreen::buscaDaLateral() { return buscaDaLateral_->entrada(); }
bool CatalogScreen::lateralVisivel() const { return lateral_.get_visible(); }
std::string CatalogScreen::filtro() const { return textoDoFiltro_->get_text(); }

const std::vector<CategorySection>& CatalogScreen::secoes() const {
  return kind_ == TipoDeItem::filme ? fontes_.indice->movieSections() : fontes_.indice->seriesSections();
}

// Returns null for a key that is no longer in the index. The pointer refers to the index's own
// section, so callers use it at once and keep the key, not the pointer, across a wait.
const CategorySection* CatalogScreen::secaoPorChave(std::string_view chave) const {
  for (const auto& s : secoes())
    if (s.key == chave) return &s;
  return nullptr;
}

std::size_t CatalogScreen::favoritos() const {
  if (!fontes_.provedor) return 0;
  return favoritesCountOf(*fontes_.indice, kind_, fontes_.provedor->favoriteKeySet(), fontes_.provedor->favoriteChannelIds());
}

void CatalogScreen::atualizarParental() {
  // ocultos_ is computed from adultos_ and the unlocked keys, so the parental state has to be
  // updated first. Call this again whenever the sections, the parental state or desbloqueadas_
  // change.
  adultos_.definirEstado(estadoParentalDe(fontes_.parental.get()));
  ocultos_ = titulosOcultos(secoes(), adultos_, desbloqueadas_);
  // The trending row picks its shown titles again under the new rule.
  if (tendencias_) tendencias_->setHidden([this](const catalogue::ContentItem& item) { return itemOculto(item); });
}

void CatalogScreen::aoMudarOIndice() {
  // The parental data depends on the sections, and the rows and items depend on the parental data,
  // hence this order.
  atualizarParental();
  montarLateral();
  atualizarCabecalho();
  atualizarItens();
}

// A selected category that has left the index falls back to the title of the full list.
std::string CatalogScreen::tituloDaSelecao() const {
  const TextosDoCatalogo t = textosDoCatalogo();
  if (selecao_ == kSelecaoTodos) return t.todos;
  if (selecao_ == kSelecaoFavoritos) return t.favoritos;
  if (auto* s = secaoPorChave(selecao_)) return caption(s->title);
  return t.todos;
}

// Rebuilds linhas_ from nothing: "all", then favourites if there are any, then the categories
// matching the sidebar search. The fixed rows become real widgets and the rest are drawn by the
// virtual list, with linhasFixas_ as the border between them.
void CatalogScreen::montarLateral() {
  ui_kit::discardChildren(linhasDaLateral_);
  // The widgets were discarded just above, so their pointers must go too before marcarLateral can
  // walk them.
  widgetsFixos_.clear();
  linhas_.clear();
  const TextosDoCatalogo t = textosDoCatalogo();
  linhas_.push_back({std::string(kSelecaoTodos), t.todos, fontes_.indice->items(kind_).size(), false});
  favoritosDaBase_ = favoritos();
  if (favoritosDaBase_ > 0) linhas_.push_back({std::string(kSelecaoFavoritos), t.favoritos, favoritosDaBase_, false});
  linhasFixas_ = linhas_.size();
  for (std::size_t i = 0; i < linhasFixas_; ++i) {
    const LinhaDaLateral& l = linhas_[i];
    const std::string chave = l.chave;
    auto* w = linhaDeCategoria(i == 0 ? "apps" : "favorite", l.rotulo, l.contagem, false, [this, chave] { escolherLinha(chave); });
    linhasDaLateral_.pack_start(*w, Gtk::PACK_SHRINK);
    widgetsFixos_.push_back(w);
  }
  auto* divisor = Gtk::manage(new Gtk::Box());
  divisor->get_style_context()->add_class("divisor");
  divisor->set_margin_top(core::scaledPx(6));
  divisor->set_margin_bottom(core::scaledPx(6));
  divisor->set_margin_start(core::scaledPx(8));
  divisor->set_margin_end(core::scaledPx(8));
  linhasDaLateral_.pack_start(*divisor, Gtk::PACK_SHRINK);
  // The search text and the titles go through the same normalization, so they are compared in one
  // form. An empty search keeps every category; the fixed rows are not filtered.
  const std::string procura(catalogue::trimText(catalogue::normalizeSearchText(textoDaLateral_->get_text().raw())));
  for (const CategorySection& s : secoes()) {
    if (!procura.empty() && catalogue::normalizeSearchText(s.title).find(procura) == std::string::npos) continue;
    linhas_.push_back({s.key, caption(s.title), s.items.size(), categoriaBloqueada(adultos_, s.key, s.title, desbloqueadas_)});
  }
  linhasDaLateral_.show_all();
  // The list counts only category rows. With 2 fixed rows and 30 matching categories linhas_ has
  // 32 entries and the count is 30.
  listaDaLateral_->setCount(linhas_.size() - linhasFixas_);
  marcarLateral();
}

// The two special keys are tested before the sections. A key whose category has gone meanwhile
// does nothing.
void CatalogScreen::escolherLinha(const std::string& chave) {
  if (chave == kSelecaoTodos || chave == kSelecaoFavoritos) {
    core::detach(selectCategory(std::nullopt, chave), "lateral");
  } else if (auto* sec = secaoPorChave(chave)) {
    core::detach(selectCategory(*sec), "lateral");
  }
}

// widgetsFixos_[i] belongs to linhas_[i], so the two must be rebuilt together. The category cells
// get their mark from the bind callback, which is why the list is reloaded.
void CatalogScreen::marcarLateral() {
  for (std::size_t i = 0; i < widgetsFixos_.size(); ++i) {
    auto ctx = widgetsFixos_[i]->get_style_context();
    if (linhas_[i].chave == selecao_)
      ctx->add_class("selecionado");
    else
      ctx->remove_class("selecionado");
  }
  listaDaLateral_->reload();
}

// A key with no row at present, such as one filtered out by the sidebar search, gives false.
bool CatalogScreen::linhaBloqueada(const std::string& chave) const {
  for (const auto& l : linhas_)
    if (l.chave == chave) return l.bloqueada;
  return false;
}

void CatalogScreen::atualizarCabecalho() {
  const std::string titulo = tituloDaSelecao();
  titulo_.set_text(titulo);
  botaoDeCategoria_->definirRotulo(titulo);
  botaoDeOrdem_->definirRotulo(legendaDaOrdem(seletorDeOrdem_.ordem()));
  // The title part takes the free width at 760 and over; below it the parts wrap.
  const double larguraDoCabecalho = larguraLogica_ - larguraDaLateral(larguraLogica_) - 64;
  // A width of 0 or less means none is known yet, and the wide layout is used. 64 is the header's
  // two 32 px margins. At 1064 the sum is 1064 - 240 - 64 = 760, one row; at 1063 it is 759, two
  // rows; at 879 there is no sidebar and 815 fits one row again.
  const bool largo = larguraLogica_ <= 0 || larguraDoCabecalho >= 760;
  const bool comLateral = larguraLogica_ <= 0 || larguraDaLateral(larguraLogica_) > 0;
  // The kept parts leave the old boxes first: those boxes go, and would take them along.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&titulo_, botaoDeCategoria_, &contagem_, filtro_, botaoDeOrdem_})
    if (auto* antigo = w->get_parent()) antigo->remove(*w);
  ui_kit::discardChildren(linhaDoCabecalho_);
  // Without the sidebar the category button stands where the title was, so categories can still be
  // reached. The other widget stays without a parent, which the destructor takes into account for
  // the button.
  Gtk::Widget& nome = comLateral ? static_cast<Gtk::Widget&>(titulo_) : *botaoDeCategoria_;
  auto* parteDoTitulo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)));
  parteDoTitulo->pack_start(nome, Gtk::PACK_SHRINK);
  parteDoTitulo->pack_start(contagem_, Gtk::PACK_SHRINK);
  parteDoTitulo->set_hexpand(largo);
  titulo_.set_hexpand(false);
  if (largo) {
    linhaDoCabecalho_.attach(*parteDoTitulo, 0, 0);
    linhaDoCabecalho_.attach(*filtro_, 1, 0);
    linhaDoCabecalho_.attach(*botaoDeOrdem_, 2, 0);
  } else {
    auto* controles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
    controles->pack_start(*filtro_, Gtk::PACK_SHRINK);
    controles->pack_start(*botaoDeOrdem_, Gtk::PACK_SHRINK);
    linhaDoCabecalho_.attach(*parteDoTitulo, 0, 0);
    linhaDoCabecalho_.attach(*controles, 0, 1);
  }
  cabecalhoLargo_ = largo;
  linhaDoCabecalho_.show_all();
}

// Chooses the base list for selecao_, gives it a key and asks lista_ for the filtered and sorted
// result. The result is shown at once when pedir returns it, or through the callback otherwise.
void CatalogScreen::atualizarItens() {
  const auto retrato = fontes_.indice->snapshot();
  ListaDeItens base;
  if (selecao_ == kSelecaoTodos) {
    base = semCopia(retrato, fontes_.indice->items(kind_));
  } else if (selecao_ == kSelecaoFavoritos) {
    // Favourites are gathered into a new list owned by the pointer, since the index holds no such
    // list to share.
    if (fontes_.provedor)
      base = std::make_shared<const std::vector<ContentItem>>(
          favoritesOf(*fontes_.indice, kind_, fontes_.provedor->favoriteKeySet(), fontes_.provedor->favoriteChannelIds()));
  } else if (auto* s = secaoPorChave(selecao_)) {
    base = semCopia(retrato, s->items);
  }
  // Reached with favourites but no provider, or with a category that has left the index: the page
  // then shows an empty list.
  if (!base) base = std::make_shared<const std::vector<ContentItem>>();
  // A new key whenever the base list is another one.
  if (baseDe_ != selecao_ || revisaoDaBase_ != fontes_.indice->revision() || selecao_ == kSelecaoFavoritos) {
    ++chaveDaBase_;
    baseDe_ = selecao_;
    revisaoDaBase_ = fontes_.indice->revision();
  }
  PedidoDaLista p;
  p.base = std::move(base);
  p.chaveDaBase = chaveDaBase_;
  p.todasAsOrdens = selecao_ == kSelecaoTodos;
  p.ordem = seletorDeOrdem_.ordem();
  // Hidden titles are passed only for the full list; a locked category opened on its own has
  // already gone through the PIN in selectCategory.
  if (selecao_ == kSelecaoTodos) p.ocultos = ocultos_;
  p.filtro = textoDoFiltro_->get_text();
  auto pronta = lista_.pedir(std::move(p), [this](ListaDeItens l) { mostrarItens(std::move(l)); });
  if (pronta) mostrarItens(std::move(*pronta));
  // The trending row is shown only over every item with no filter.
  fileira_.set_visible(selecao_ == kSelecaoTodos && filterTokens(textoDoFiltro_->get_text().raw()).empty() &&
                       !fileira_.get_children().empty());
}

void CatalogScreen::mostrarItens(ListaDeItens itens) {
  // Keeps a share of the list, so the count and the empty message below describe the same list the
  // grid was given.
  itens_ = std::move(itens);
  grade_->setItems(itens_);
  contagem_.set_text(std::to_string(itens_->size()));
  const TextosDoCatalogo t = textosDoCatalogo();
  vazio_.set_text(selecao_ == kSelecaoFavoritos ? t.semFavoritos : t.nadaEncontrado);
  vazio_.set_visible(itens_->empty());
}

// Both parameters are taken by value because the coroutine can be suspended at the PIN dialog,
// after the caller's section or string is gone. Without a section, nome is the special key to
// select, and an empty nome means the full list.
core::Task<void> CatalogScreen::selectCategory(std::optional<CategorySection> secao, std::string nome) {
  auto viva = vivo_.token();
  if (secao && categoriaBloqueada(adultos_, secao->key, secao->title, desbloqueadas_)) {
    const bool ok = co_await fontes_.pedirPin(this);
    // The screen may have been destroyed during the wait, so viva is tested before any member is
    // touched. A refused PIN leaves the selection as it was.
    if (!viva || !ok) co_return;
    // Remembered in this screen, so the same category does not ask again here. The hidden titles
    // and the locks are then worked out with it.
    desbloqueadas_.insert(secao->key);
    atualizarParental();
    montarLateral();
  }
  selecao_ = secao ? secao->key : !nome.empty() ? nome : std::string(kSelecaoTodos);
  marcarLateral();
  atualizarCabecalho();
  atualizarItens();
  // The new list starts at its top instead of at the old list's scroll position.
  grade_->setOffset(0);
}

// Takes a pending request to open this page with a filter text. A request for the other section,
// or one that arrives while the page is unmapped, stays pending.
void CatalogScreen::applyFilterRequest() {
  auto* nav = navegacao();
  if (!nav || !get_mapped()) return;
  const auto& pedido = nav->focoPendente.value();
  const shell::SecaoDesktop minha = kind_ == TipoDeItem::filme ? shell::SecaoDesktop::filmes : shell::SecaoDesktop::series;
  if (!pedido || pedido->secao != minha) return;
  // pedido refers to the value inside focoPendente, so the text is copied before that value is
  // cleared.
  const std::string texto = pedido->alvo;
  nav->focoPendente.setValue(std::nullopt);
  // The filter is applied over the full list, whichever category was open.
  selecao_ = std::string(kSelecaoTodos);
  marcarLateral();
  atualizarCabecalho();
  textoDoFiltro_->set_text(texto);  // runs atualizarItens
  campoDoFiltro().set_position(-1);
  atualizarItens();
}

void CatalogScreen::on_map() {
  Gtk::Box::on_map();
  // Mapping happens again each time the page is shown; the check for an early request is made only
  // the first time.
  if (primeiroQuadro_) return;
  primeiroQuadro_ = true;
  // A request made before the page existed.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { applyFilterRequest(); }, *this), ui_kit::kAfterEventPriority);
}

// The order here is a contract with abrirMenuDeCategorias, which walks these labels by index; an
// empty string stands for a separator. With 3 favourites and 50 categories there are 1 + 1 + 1 +
// 40 + 1 + 1 = 45 entries, and the categories start at index 3, or at 2 without favourites.
std::vector<std::string> CatalogScreen::rotulosDoMenuDeCategorias() const {
  const TextosDoCatalogo t = textosDoCatalogo();
  std::vector<std::string> out{t.todos};
  if (const std::size_t f = favoritos(); f > 0) out.push_back(t.favoritos + " (" + std::to_string(f) + ")");
  out.push_back("");
  std::size_t n = 0;
  for (const auto& s : secoes()) {
    if (n++ == kCategoriasNoMenu) break;
    out.push_back(caption(s.title) + " (" + std::to_string(s.items.size()) + ")");
  }
  if (secoes().size() > kCategoriasNoMenu) {
    out.push_back("");
    out.push_back(t.todasAsCategorias);
  }
  return out;
}

void CatalogScreen::abrirMenuDeCategorias() {
  const TextosDoCatalogo t = textosDoCatalogo();
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  auto entrada = [&](std::string rotulo, bool marcado, std::function<void()> acao) {
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = std::move(rotulo);
    i.marcado = marcado;
    i.acao = std::move(acao);
    itens.push_back(std::move(i));
  };
  const auto rotulos = rotulosDoMenuDeCategorias();
  entrada(rotulos[0], selecao_ == kSelecaoTodos,
          [this] { core::detach(selectCategory(std::nullopt, std::string(kSelecaoTodos)), "menu"); });
  std::size_t r = 1;
  if (favoritos() > 0)
    entrada(rotulos[r++], selecao_ == kSelecaoFavoritos,
            [this] { core::detach(selectCategory(std::nullopt, std::string(kSelecaoFavoritos)), "menu"); });
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  // Steps over the empty label of the separator, so that r points at the first category.
  ++r;
  std::size_t n = 0;
  for (const auto& s : secoes()) {
    if (n++ == kCategoriasNoMenu) break;
    // The action keeps the key and looks the section up when chosen, because the index may have
    // changed while the menu was open.
    const std::string chave = s.key;
    entrada(rotulos[r++], selecao_ == chave, [this, chave] {
      if (auto* sec = secaoPorChave(chave)) core::detach(selectCategory(*sec), "menu");
    });
  }
  // Past the first 40, a searchable list of every category.
  if (secoes().size() > kCategoriasNoMenu) {
    itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
    entrada(t.todasAsCategorias, false, [this] { core::detach(abrirListaDeCategorias(), "menu"); });
  }
  int x = 0, y = 0;
  // An allocation of 1 px or less means the page has no real place yet, so a fixed point is used.
  // Otherwise the point is relative to the page: at scale 1, a page at (0, 40) in the window opens
  // the menu at (300, 160).
  if (get_allocated_width() > 1 && get_toplevel()) {
    translate_coordinates(*get_toplevel(), 0, 0, x, y);
    x += core::scaledPx(300);
    y += core::scaledPx(120);
  } else {
    x = core::scaledPx(300);
    y = core::scaledPx(140);
  }
  core::detach(ui_kit::showContextMenu(this, std::move(itens), ui_kit::Ponto{double(x), double(y)}, 300), "menu");
}

core::Task<void> CatalogScreen::abrirListaDeCategorias() {
  auto viva = vivo_.token();
  const TextosDoCatalogo t = textosDoCatalogo();
  // A local type for the dialog's result, so a dialog closed in another way does not match the
  // any_cast below and selects nothing.
  struct Escolha {
    std::string chave;
  };
  // Copied out of the index, since the dialog stays open while the index may be rebuilt.
  std::vector<std::pair<std::string, std::string>> todas;  // key, caption (count)
  for (const auto& s : secoes()) todas.emplace_back(s.key, caption(s.title) + "  (" + std::to_string(s.items.size()) + ")");
  auto construir = [todas, t](ui_kit::DialogContextPtr ctx) -> Gtk::Widget* {
    auto texto = Gtk::EntryBuffer::create();
    auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
    auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
    rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    rolagem->set_size_request(-1, core::scaledPx(380));
    auto* linhas = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(2)));
    rolagem->add(*linhas);
    // Runs once for the full list and again on each change of the search field. It keeps linhas as
    // a plain pointer, which is valid while the dialog's widgets exist.
    auto preencher = [todas, linhas, ctx](const std::string& procura) {
      ui_kit::discardChildren(*linhas);
      const std::string p(catalogue::trimText(catalogue::normalizeSearchText(procura)));
      for (const auto& [chave, rotulo] : todas) {
        if (!p.empty() && catalogue::normalizeSearchText(rotulo).find(p) == std::string::npos) continue;
        const std::string k = chave;
        // These rows show no lock; selectCategory still asks for the PIN after the choice.
        linhas->pack_start(*linhaDeCategoria("", rotulo, std::nullopt, false, [ctx, k] { ctx->close(Escolha{k}); }),
                           Gtk::PACK_SHRINK);
      }
      linhas->show_all();
    };
    coluna->pack_start(*campoQueFiltra(texto, t.buscarCategorias, "search", preencher, true), Gtk::PACK_SHRINK);
    coluna->pack_start(*rolagem, Gtk::PACK_EXPAND_WIDGET);
    preencher("");
    ui_kit::DialogOptions d;
    d.title = t.categorias;
    d.content = coluna;
    d.maxWidth = 420;
    d.icon = "category";
    d.closeButton = true;
    return new ui_kit::DialogoDesktop(ctx, d);
  };
  std::any valor = co_await ui_kit::mostrarDialogo(this, construir);
  // The screen can go away while the dialog is open, so nothing of it is used before this test.
  if (!viva) co_return;
  if (const auto* e = std::any_cast<Escolha>(&valor))
    if (auto* s = secaoPorChave(e->chave)) co_await selectCategory(*s);
}

void CatalogScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  const double w = core::logicalWidthFor(a.get_width());
  // Changes under half a logical pixel are ignored, which stops rounding from starting another
  // layout pass.
  if (std::abs(w - larguraLogica_) < 0.5) return;
  larguraLogica_ = w;
  // Changing sizes inside an allocation is not allowed: after it.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { aplicarLargura(); }, *this), Glib::PRIORITY_HIGH_IDLE);
}

void CatalogScreen::aplicarLargura() {
  // Several allocations may queue several idle calls; the first applies the latest width and the
  // rest end here.
  if (std::abs(larguraAplicada_ - larguraLogica_) < 0.5) return;
  const double antes = larguraAplicada_;
  larguraAplicada_ = larguraLogica_;
  // Before any width is known the sidebar takes its full 280.
  const double lateral = larguraLogica_ <= 0 ? 280 : larguraDaLateral(larguraLogica_);
  if (lateral > 0) {
    lateral_.set_size_request(core::scaledPx(lateral), -1);
    // show_all skips a widget with this flag set, so it is cleared first.
    lateral_.set_no_show_all(false);
    lateral_.show_all();
  } else {
    lateral_.hide();
  }
  // The two facts that shape the header: whether there is a sidebar and whether one row is enough.
  // The sum has to match the one in atualizarCabecalho. From 1063 to 1064 the second changes and
  // the header is rebuilt; from 1100 to 1200 neither does, and only the grid is reloaded.
  const auto lado = [](double w) {
    return std::pair<bool, bool>{larguraDaLateral(w) > 0, w - larguraDaLateral(w) - 64 >= 760};
  };
  if (antes <= 0 || lado(antes) != lado(larguraLogica_)) atualizarCabecalho();
  // The cards take the new width.
  grade_->reload();
}

}  // namespace narvo::browse
