// narvo-home-demo: the start page over a generated catalogue with posters and backdrops from a
// loopback host, the fixture's real providers (XtreamProvider with one account, watch progress,
// parental control, preferences) and scripted details for the carousel, for looking at it as a
// person would.
//   --filmes=N --series=N --canais=N   the catalogue (3000, 600, 300); --vazio: nothing in it
//   --sem-fontes   no source at all (the add-list page)
//   --assistidos   a movie watched to 30 % and two channels
//   --compacta  --sem-carrossel  --pin (a PIN with the adult filter on)
//   --janela=WxH  --zoom=F  --en
//   --rolar=Y      scrolls the page to Y px   --pairar   the pointer over the carousel
//   --proximo=N    the next arrow N times
//   --captura=FILE.png  saves the window after --espera ms (2500) and quits
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <iostream>
#include <string>

#include "app/browse/ui/featured_carousel.hpp"
#include "app/browse/ui/home_screen.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/catalogo_do_inicio.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  args.janelaW = 1280;
  args.janelaH = 800;
  int filmes = 3000, series = 600, canais = 300, rolar = 0, proximo = 0;
  bool pin = false, vazio = false, semFontes = false, assistidos = false, compacta = false, semCarrossel = false,
       pairar = false;
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-home-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--filmes=")) filmes = std::stoi(*v);
    else if (auto v = demoFlag(a, "--series=")) series = std::stoi(*v);
    else if (auto v = demoFlag(a, "--canais=")) canais = std::stoi(*v);
    else if (auto v = demoFlag(a, "--rolar=")) rolar = std::stoi(*v);
    else if (auto v = demoFlag(a, "--proximo=")) proximo = std::stoi(*v);
    else if (a == "--pin") pin = true;
    else if (a == "--vazio") vazio = true;
    else if (a == "--sem-fontes") semFontes = vazio = true;
    else if (a == "--assistidos") assistidos = true;
    else if (a == "--compacta") compacta = true;
    else if (a == "--sem-carrossel") semCarrossel = true;
    else if (a == "--pairar") pairar = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  auto& [captura, espera, zoom, ingles, w, h] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");

  auto ex = std::make_unique<browse::test::CatalogoDeExemplo>();
  browse::test::servirFundos(ex->imagens);
  auto& raiz = ui_kit::ProviderScope::root();
  auto ajustes = std::make_shared<core::SettingsProvider>(*ex->prefs);
  ajustes->setHideFeaturedCarousel(semCarrossel);
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*ex->prefs);
  browse::test::esperar(preferencias->definirGradeCompacta(compacta));
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  auto acoes = std::make_shared<shell::AcoesDesktop>();
  raiz.install(ajustes);
  raiz.install(preferencias);
  raiz.install(navegacao);
  raiz.install(acoes);

  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  if (vazio) {
    browse::test::esperar(indice->rebuildFrom(std::string("a"), nullptr, nullptr, nullptr, {}, {}, {}));
  } else {
    browse::test::esperar(indice->rebuildFrom(std::string("a"), browse::test::linhasDoInicio(ex->imagens, "filme", filmes, 1),
                                              browse::test::linhasDoInicio(ex->imagens, "serie", series, 2),
                                              browse::test::linhasDoInicio(ex->imagens, "canal", canais, 3), {}, {}, {}));
  }
  raiz.install(indice);
  if (assistidos && !vazio) {
    library::ProgressUpdate f;
    f.contentId = std::string(indice->movies().at(3).id());
    f.contentType = library::ContentType::movie;
    f.positionSeconds = 40 * 60;
    f.durationSeconds = 130 * 60;
    browse::test::esperar(ex->progresso->updateProgress(f));
    for (std::size_t c : {5u, 2u}) {
      library::ProgressUpdate u;
      u.contentId = std::string(indice->channels().at(c).id());
      u.contentType = library::ContentType::channel;
      browse::test::esperar(ex->progresso->updateProgress(u));
    }
  }

  Gtk::Window janela;
  janela.set_default_size(w, h);
  janela.set_title("narvo-home-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();

  browse::FontesDoInicio fontes = browse::fontesDoInicioDe(nav);
  if (semFontes) fontes.provedor = nullptr;
  browse::FonteDeTendencias nenhuma;  // no trending service in the demo: the top-rated fallback
  nenhuma.contaAtiva = [] { return std::optional<std::string>(); };
  fontes.tendencias = nenhuma;
  auto* imagens = &ex->imagens;
  fontes.detalhes = [imagens](catalogue::ContentItem item) -> core::Task<catalogue::DetailsResult> {
    co_return browse::test::detalhesDeExemplo(*imagens, item);
  };
  auto tela = std::make_unique<browse::HomeScreen>(std::move(fontes));
  auto* home = tela.get();
  nav.push("/demo", std::move(tela), ui_kit::PageTransition::none);

  Glib::signal_timeout().connect_once(
      [home, rolar, proximo, pairar] {
        if (rolar) home->list().get_vadjustment()->set_value(core::scaledPx(rolar));
        if (auto* c = home->carousel()) {
          for (int i = 0; i < proximo; ++i) c->next();
          if (pairar) c->setHovered(true);
        }
      },
      600);
  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  raiz.clear();
  return 0;
}
