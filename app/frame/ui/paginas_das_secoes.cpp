#include "app/frame/ui/paginas_das_secoes.hpp"

#include <gtkmm/box.h>

#include <array>
#include <functional>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"
#include "app/browse/ui/favorites_history_screen.hpp"
#include "app/browse/ui/tela_ao_vivo.hpp"
#include "app/browse/ui/catalog_screen.hpp"
#include "app/browse/ui/home_screen.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/settings/ui/settings_screen.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::frame {

namespace {
using PageBuilder = std::unique_ptr<Gtk::Widget> (*)(Gtk::Widget& contexto);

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

// By the section's position in SecaoDesktop: inicio, aoVivo, filmes, series, jogos, minhaLista,
// downloads, configuracoes. An empty entry gets the placeholder.
constexpr std::array<PageBuilder, 8> kPaginas = {
    telaInicial,  // inicio: HomeScreen
    browse::construirTelaAoVivo,  // aoVivo: TelaAoVivo
    paginaDosFilmes,  // filmes: CatalogScreen of movies
    paginaDasSeries,  // series: CatalogScreen of series
    paginaDaAgenda,  // jogos: AgendaDeJogosScreen
    paginaDaMinhaLista,  // minhaLista: FavoritesHistoryScreen
    telaDeDownloads,
    settings::construirSettingsScreen,  // configuracoes: SettingsScreen
};
}  // namespace

std::unique_ptr<Gtk::Widget> paginaProvisoria(shell::SecaoDesktop secao) {
  auto caixa = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12));
  caixa->set_name("secao_vazia");
  caixa->set_halign(Gtk::ALIGN_CENTER);
  caixa->set_valign(Gtk::ALIGN_CENTER);
  auto* icone = ui_kit::criarIcone(itemDaSecao(secao).iconeVazado, 32);
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
  caixa->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotulo = ui_kit::rotuloComEstilo(rotuloDaSecao(secao), ui_kit::paleta::textoSuave, 20, 600);
  rotulo->set_xalign(0.5);
  caixa->pack_start(*rotulo, Gtk::PACK_SHRINK);
  caixa->show_all();
  return caixa;
}

std::unique_ptr<Gtk::Widget> construirPaginaDaSecao(Gtk::Widget& contexto, shell::SecaoDesktop secao) {
  const auto indice = static_cast<std::size_t>(secao);
  if (indice < kPaginas.size() && kPaginas[indice]) return kPaginas[indice](contexto);
  return paginaProvisoria(secao);
}

}  // namespace narvo::frame
