/*
 * Maps each shell section to a function that builds its page, and keeps the built pages stacked in
 * one grid cell. A change of section in the navigation, or a move into a window, leads to
 * aoMudarDeSecao, which builds the page if it is missing, hides the others and fades the new one
 * in. Nothing is built before the view hangs in a window, since the page builders look up their
 * sources through the widget they are given.
 */
#include "app/frame/ui/paginas_das_secoes.hpp"

#include <gtkmm/box.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"
#include "app/browse/ui/favorites_history_screen.hpp"
#include "app/browse/ui/tela_ao_vivo.hpp"
#include "app/browse/ui/catalog_screen.hpp"
#include "app/browse/ui/home_screen.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/settings/ui/settings_screen.hpp"
#include "app/shell/itens_da_barra_lateral.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::frame {

namespace {
using PageBuilder = std::unique_ptr<Gtk::Widget> (*)(Gtk::Widget& contexto);

// Films and series share one screen class and differ only in the item type passed, so a change to
// that screen reaches both sections.
std::unique_ptr<Gtk::Widget> paginaDosFilmes(Gtk::Widget& contexto) {
  return std::make_unique<browse::CatalogScreen>(catalogue::TipoDeItem::filme, browse::fontesDoCatalogoDe(contexto));
}
std::unique_ptr<Gtk::Widget> paginaDasSeries(Gtk::Widget& contexto) {
  return std::make_unique<browse::CatalogScreen>(catalogue::TipoDeItem::serie, browse::fontesDoCatalogoDe(contexto));
}
std::unique_ptr<Gtk::Widget> telaDeDownloads(Gtk::Widget&) { return std::make_unique<library::DownloadsScreen>(); }
std::unique_ptr<Gtk::Widget> telaInicial(Gtk::Widget& contexto) {
  return std::make_unique<browse::HomeScreen>(browse::fontesDoInicioDe(contexto));
}
std::unique_ptr<Gtk::Widget> paginaDaAgenda(Gtk::Widget& contexto) {
  return std::make_unique<browse::AgendaDeJogosScreen>(browse::fontesDaAgendaDe(contexto));
}
std::unique_ptr<Gtk::Widget> paginaDaMinhaLista(Gtk::Widget& contexto) {
  return std::make_unique<browse::FavoritesHistoryScreen>(browse::fontesDaMinhaListaDe(contexto));
}

struct PaginaDaSecao {
  shell::SecaoDesktop secao;
  PageBuilder construir;  // null: the placeholder
};

// One row per section, in SecaoDesktop's order (the shell's table holds the rest of each).
constexpr std::array kPaginas = {
    PaginaDaSecao{shell::SecaoDesktop::inicio, telaInicial},
    PaginaDaSecao{shell::SecaoDesktop::aoVivo, browse::construirTelaAoVivo},
    PaginaDaSecao{shell::SecaoDesktop::filmes, paginaDosFilmes},
    PaginaDaSecao{shell::SecaoDesktop::series, paginaDasSeries},
    PaginaDaSecao{shell::SecaoDesktop::jogos, paginaDaAgenda},
    PaginaDaSecao{shell::SecaoDesktop::minhaLista, paginaDaMinhaLista},
    PaginaDaSecao{shell::SecaoDesktop::downloads, telaDeDownloads},
    PaginaDaSecao{shell::SecaoDesktop::configuracoes, settings::buildSettingsScreen},
};
// The table is indexed by the enum's value, so a missing or swapped row would open another
// section's page; this stops the build instead.
static_assert(shell::listsEveryValueInOrder<shell::SecaoDesktop>(kPaginas, &PaginaDaSecao::secao),
              "one page row per SecaoDesktop value, in the enum's order");
}  // namespace

std::unique_ptr<Gtk::Widget> paginaProvisoria(shell::SecaoDesktop secao) {
  auto caixa = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12));
  caixa->set_name("secao_vazia");
  caixa->set_halign(Gtk::ALIGN_CENTER);
  caixa->set_valign(Gtk::ALIGN_CENTER);
  auto* icone = ui_kit::criarIcone(shell::itemDaSecao(secao).iconeVazado, 32);
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  caixa->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotulo = ui_kit::rotuloComEstilo(shell::rotuloDaSecao(secao), ui_kit::paleta::textoSuave, 20, 600);
  rotulo->set_xalign(0.5);
  caixa->pack_start(*rotulo, Gtk::PACK_SHRINK);
  caixa->show_all();
  return caixa;
}

std::unique_ptr<Gtk::Widget> construirPaginaDaSecao(Gtk::Widget& contexto, shell::SecaoDesktop secao) {
  // The value is the row number: filmes stands in the third row and so has to be 2.
  const auto& linha = kPaginas[static_cast<std::size_t>(secao)];
  return linha.construir ? linha.construir(contexto) : paginaProvisoria(secao);
}

// The navigation is kept by reference and has to outlive this view.
PaginasDasSecoes::PaginasDasSecoes(shell::NavegacaoDesktop& navegacao, ConstrutorDaSecao construtor)
    : navegacao_(navegacao), construtor_(std::move(construtor)) {
  set_name("paginas_das_secoes");
  set_hexpand(true);
  set_vexpand(true);
  ligacao_ = ui_kit::NotifierConnection(navegacao_, navegacao_.addListener([this] { aoMudarDeSecao(); }));
  // Pages are built once this view hangs in a window, so they find the scopes above it.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { aoMudarDeSecao(); });
  // A view just constructed has no window yet, so this normally returns at once and the first page
  // comes with the hierarchy signal.
  aoMudarDeSecao();
}

// GTK returns the topmost ancestor even when it is not a window, possibly this grid itself, hence
// the second test.
bool PaginasDasSecoes::ancorada() {
  Gtk::Widget* topo = get_toplevel();
  return topo && topo->get_is_toplevel();
}

Gtk::Widget* PaginasDasSecoes::pagina(shell::SecaoDesktop secao) const {
  auto it = paginas_.find(secao);
  return it == paginas_.end() ? nullptr : it->second.get();
}

void PaginasDasSecoes::aoMudarDeSecao() {
  const shell::SecaoDesktop secao = navegacao_.secao();
  // The section is recorded only once the view is anchored. A change that arrives earlier is
  // therefore not lost: the next hierarchy signal reads the navigation again. Repeated signals for
  // the same section stop here and do not restart the fade.
  if (atual_ == secao || !ancorada()) return;
  atual_ = secao;
  auto& pagina = paginas_[secao];
  if (!pagina) {
    pagina = construtor_ ? construtor_(*this, secao) : nullptr;
    // An empty box stands in when there is no builder or it returns null, so the visibility loop
    // below can dereference every entry.
    if (!pagina) pagina = std::make_unique<Gtk::Box>();
    pagina->set_name(std::string("secao_") + std::string(shell::name(secao)));
    pagina->set_hexpand(true);
    pagina->set_vexpand(true);
    attach(*pagina, 0, 0, 1, 1);
    ordem_.push_back(secao);
  }
  // Inactive pages keep their state hidden: not drawn, not hit, out of the focus chain.
  for (auto& [s, p] : paginas_) p->set_visible(s == secao);
  Gtk::Widget* ativa = pagina.get();
  // Each switch starts from 0 again, even for a page that was left halfway through its fade.
  ativa->set_opacity(0);
  tique_.start([ativa](gint64 decorridoUs) {
    // With a duration of 180 ms, 90,000 µs gives t = 0.5; the cap at 1 covers a late frame, and
    // reaching 1 ends the ticking.
    const double t = std::min(1.0, decorridoUs / (kEntradaDaPaginaDaSecaoMs * 1000.0));
    ativa->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    return t < 1;
  });
  // An unmapped view has no fade to show, so its page gets full opacity at once and does not wait
  // for frames.
  if (!get_mapped()) ativa->set_opacity(1);
}

void PaginasDasSecoes::reconstruirTodas() {
  // The map owns the pages, so they leave the grid before clear destroys them.
  for (auto& [secao, pagina] : paginas_) remove(*pagina);
  paginas_.clear();
  ordem_.clear();
  // Without this reset the call below would see the same section as current and build nothing.
  atual_.reset();
  aoMudarDeSecao();
}

}  // namespace narvo::frame
