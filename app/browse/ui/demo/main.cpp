// narvo-browse-demo: poster and channel cards of a small fixture catalogue with the real
// providers (temporary home, loopback servers), for looking at them as a person would.
//   --zoom=F           interface zoom            --largura=W   page width the sizing rule sees
//   --compacta         the compact grid          --clique-reproduz  a click plays
//   --foco=N           keyboard focus on card N  --captura=FILE.png  saves the window and quits
//   --en               English texts (Portuguese by default)
//   --janela=WxH       window size (the screen's by default)
//   --grade=N          a PosterGrid of N synthetic movies under a ranked row, posters from a
//                      loopback image host with 20 ms latency (--rolar=Y scrolls the grid to Y,
//                      --pairar hovers the row and moves it so both arrows show)
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;

namespace {

// Margins go through core::scaledPx like the page's other spacing, so headings and cards keep
// their proportions. The caller packs the returned label straight into a box and keeps no pointer
// to it.
Gtk::Label* titulo(const std::string& texto) {
  auto* l = ui_kit::rotuloComEstilo(texto, ui_kit::paleta::textoSuave, 14, 700);
  l->set_margin_top(core::scaledPx(18));
  l->set_margin_bottom(core::scaledPx(12));
  return l;
}

// --grade: a PosterGrid of `grade` synthetic movies under a ranked row, pushed on the navigator;
// their posters come from the fixture's image host after 20 ms each.
browse::ContentRow* gradeSintetica(browse::test::CatalogoDeExemplo& catalogo, ui_kit::DesktopNavigator& nav,
                                   std::size_t grade, double c, const std::shared_ptr<std::vector<catalogue::ContentItem>>& itensDaGrade,
                                   browse::PosterGrid*& gradeDaDemo) {
  // Twelve covers are drawn once, up front. Over k = 0 to 11 the first argument climbs from 0.2 to
  // 0.86 and the third falls from 0.8 to 0.25, so neighbours look different and the values stay
  // between 0 and 1.
  std::vector<std::string> capas;
  for (int k = 0; k < 12; ++k)
    capas.push_back(browse::test::pngDeCapa(0.2 + 0.06 * k, 0.15 + 0.05 * (k % 5), 0.8 - 0.05 * k, 200, 300));
  // The handler holds its own copy of the covers because requests arrive after this function has
  // returned. Covers repeat every twelve films: i=14 gets cover 2. The "i" parameter must be
  // present, and each poster URL built below carries it.
  catalogo.imagens.onHandler("GET", "/p.png", [capas](const narvo::test::RecordedRequest& r) {
    narvo::test::ScriptedReply a;
    a.contentType = "image/png";
    a.delay = std::chrono::milliseconds(20);
    a.body = capas[std::stoul(r.param("i")) % capas.size()];
    return a;
  });
  std::string json = "[";
  for (std::size_t i = 0; i < grade; ++i) {
    if (i) json += ",";
    // For i = 60 this gives id 61, "Filme 61", year 1975 (60 % 55 = 5) and rating "5.5"; ratings
    // run from 5.5 to 9.5. Nothing is escaped, so a name with a quote in it would break the JSON.
    json += R"({"stream_id":)" + std::to_string(i + 1) + R"(,"name":"Filme )" + std::to_string(i + 1) +
            R"(","stream_icon":")" + catalogo.imagens.url("/p.png?i=" + std::to_string(i)) + R"(","year":")" +
            std::to_string(1970 + i % 55) + R"(","rating":")" + std::to_string(5 + i % 5) + R"(.5"})";
  }
  json += "]";
  auto linhas = catalogue::decodeCatalogPayload(json, "filmes").rows;
  itensDaGrade->reserve(grade);
  // Each item is the decoded rows plus a position, so the loop relies on the decoder giving one
  // row per JSON object, in order.
  for (std::size_t i = 0; i < grade; ++i) itensDaGrade->emplace_back(catalogue::TipoDeItem::filme, linhas, i);

  browse::PosterGrid::Options og;
  auto paginaDaGrade = std::make_unique<browse::PosterGrid>(og);
  // The raw pointer is taken before the page is moved into the navigator below; it stays usable
  // only while the navigator keeps that page.
  gradeDaDemo = paginaDaGrade.get();
  browse::OpcoesDaFileira of;
  of.rowKey = "em-alta:filme";
  of.title = "Filmes em alta";
  // Never more than the films there are, since the index given to `ligar` is used on the item list
  // unchecked: --grade=4 gives a row of four.
  of.itemCount = std::min<std::size_t>(10, grade);
  of.itemWidth = c;
  of.itemHeight = c / browse::kPosterRatio + 54;
  of.actionLabel = "Ver tudo";
  of.onAction = [] {};
  // The factory is not told which position it builds for, so it starts with the first film and
  // `ligar` puts the right one in. front() needs a non-empty list, which holds because main calls
  // this only with grade > 0.
  of.fabrica = [itensDaGrade, c] { return Gtk::manage(new browse::PosterCard(itensDaGrade->front(), c)); };
  of.ligar = [itensDaGrade, c](Gtk::Widget& w, std::size_t i) {
    browse::ExtrasDoPosterCard e;
    e.rank = int(i) + 1;
    // The cast is valid because `fabrica` makes nothing but PosterCards; change both together.
    // Ranks count from 1, so position 0 shows 1.
    static_cast<browse::PosterCard&>(w).setItem((*itensDaGrade)[i], c, std::nullopt, e);
  };
  auto* fileiraDaDemo = Gtk::manage(new browse::ContentRow(of));
  fileiraDaDemo->set_margin_top(core::scaledPx(16));
  fileiraDaDemo->set_margin_bottom(core::scaledPx(16));
  gradeDaDemo->setLeading(fileiraDaDemo);
  auto* fim = Gtk::manage(new Gtk::Box());
  fim->set_size_request(-1, core::scaledPx(32));
  gradeDaDemo->setTrailing(fim);
  gradeDaDemo->setItems(itensDaGrade);
  nav.push("/grade", std::move(paginaDaGrade), ui_kit::PageTransition::none);
  return fileiraDaDemo;
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  // Zero means "not given": the logical width then comes from the window, and the grid stays where
  // it is.
  double largura = 0, rolar = 0;
  int foco = -1;
  bool compacta = false, cliqueReproduz = false, pairar = false;
  std::size_t grade = 0;
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-browse-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--largura=")) largura = std::stod(*v);
    else if (auto v = demoFlag(a, "--foco=")) foco = std::stoi(*v);
    else if (a == "--compacta") compacta = true;
    else if (a == "--clique-reproduz") cliqueReproduz = true;
    else if (auto v = demoFlag(a, "--grade=")) grade = std::stoul(*v);
    else if (auto v = demoFlag(a, "--rolar=")) rolar = std::stod(*v);
    else if (a == "--pairar") pairar = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  // These names bind to the members of DemoArgs by position, not by name, so their order must
  // follow the struct's declaration.
  auto& [captura, espera, zoom, ingles, janelaW, janelaH] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");
  core::setCompactGridFlag(compacta);

  browse::test::CatalogoDeExemplo catalogo;
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  browse::test::esperar(preferencias->definirCliqueReproduz(cliqueReproduz));
  ui_kit::ProviderScope::root().install(preferencias);

  Gtk::Window janela;
  GdkRectangle tela{0, 0, 1280, 800};
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &tela);
  // --janela wins over the monitor's size, and only its width is tested.
  if (janelaW > 0) tela = GdkRectangle{0, 0, janelaW, janelaH};
  janela.set_default_size(tela.width, tela.height);
  janela.set_title("narvo-browse-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);

  // Sizing works in unzoomed pixels: a 1920 px window at zoom 1.5 counts as 1280. --largura
  // replaces that figure without resizing the window.
  const double larguraLogica = largura > 0 ? largura : tela.width / zoom;
  const double c = browse::posterCardWidth(larguraLogica);
  const double s = browse::posterGridScale(larguraLogica);

  std::vector<Gtk::Widget*> cartoes;
  browse::PosterGrid* gradeDaDemo = nullptr;
  browse::ContentRow* fileiraDaDemo = nullptr;
  std::shared_ptr<std::vector<catalogue::ContentItem>> itensDaGrade;
  if (grade > 0) {
    itensDaGrade = std::make_shared<std::vector<catalogue::ContentItem>>();
    fileiraDaDemo = gradeSintetica(catalogo, nav, grade, c, itensDaGrade, gradeDaDemo);
  }
  auto pagina = std::make_unique<Gtk::ScrolledWindow>();
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_margin_start(core::scaledPx(32));
  coluna->set_margin_end(core::scaledPx(32));
  coluna->set_margin_bottom(core::scaledPx(32));
  coluna->pack_start(*titulo("Filmes e séries · cartão " + std::to_string(int(c)) + " px de " +
                             std::to_string(int(larguraLogica)) + (compacta ? " (grade compacta)" : "")),
                     Gtk::PACK_SHRINK);
  auto* posters = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(20)));
  for (std::size_t i = 0; i < catalogo.quantosFilmes(); ++i) {
    // The second film carries a 42 % progress and the third a rank, so one row shows the plain,
    // started and ranked looks side by side.
    std::optional<double> progresso = i == 1 ? std::optional<double>(0.42) : std::nullopt;
    browse::ExtrasDoPosterCard extras;
    if (i == 2) extras.rank = 3;
    auto* cartao = Gtk::manage(new browse::PosterCard(catalogo.filme(i), c, progresso, extras));
    posters->pack_start(*cartao, Gtk::PACK_SHRINK);
    cartoes.push_back(cartao);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    auto* cartao = Gtk::manage(new browse::PosterCard(catalogo.serie(i), c));
    posters->pack_start(*cartao, Gtk::PACK_SHRINK);
    cartoes.push_back(cartao);
  }
  coluna->pack_start(*posters, Gtk::PACK_SHRINK);
  // to_string writes six decimals and substr cuts them without rounding: 0.928000 reads 0.92.
  coluna->pack_start(*titulo("Canais · escala " + std::to_string(s).substr(0, 4)), Gtk::PACK_SHRINK);
  auto* canais = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)));
  for (std::size_t i = 0; i < catalogo.quantosCanais(); ++i) {
    auto* cartao = Gtk::manage(new browse::ChannelCard(catalogo.canal(i), 260 * s));
    canais->pack_start(*cartao, Gtk::PACK_SHRINK);
    // --foco=N counts in the order of insertion: the films, then the two series, then the
    // channels.
    cartoes.push_back(cartao);
  }
  coluna->pack_start(*canais, Gtk::PACK_SHRINK);
  pagina->add(*coluna);
  // With --grade this page is still built but not shown; it stays with its unique_ptr until main
  // ends.
  if (!gradeDaDemo) nav.push("/demo", std::move(pagina), ui_kit::PageTransition::none);
  janela.show_all();
  if (gradeDaDemo) {
    // The delay lets the window lay the grid out before it is scrolled and focused. A capture
    // shows the result only if --espera is longer than 600 ms. The lambda refers to main's locals,
    // which last until runDemo returns.
    Glib::signal_timeout().connect_once(
        [&] {
          if (rolar > 0) gradeDaDemo->setOffset(rolar);
          if (foco >= 0) gradeDaDemo->focusIndex(std::size_t(foco));
          else janela.unset_focus();
          if (pairar) {
            fileiraDaDemo->setHovered(true);
            // One and a half cards from the start leaves content hidden on both sides, so both
            // arrows have a reason to show: 300 px for 200 px cards.
            fileiraDaDemo->strip().setOffset(c * 1.5);
          }
        },
        600);
  } else if (foco >= 0 && foco < int(cartoes.size())) {
    // An index outside the list, including the default -1, falls through to the branch that clears
    // the focus.
    cartoes[foco]->grab_focus();
  } else {
    janela.unset_focus();
  }

  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The preferences provider was built on catalogo.prefs, so it leaves the root scope while
  // `catalogo` still exists.
  ui_kit::ProviderScope::root().remove<shell::PreferenciasDesktop>();
  return 0;
}
