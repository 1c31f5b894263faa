// The start page over a 250,000-item catalogue (125,000 movies, 100,000 series, 25,000
// channels), in a real window (run it under tests/support/isolated-session.sh --wm), posters
// from the fixture's loopback image host through the real picture cache:
//  - the top-rated and recent selections of a kind against the full sorted copy of that kind
//    (the baseline), same run: the first selection of a build and the kept one;
//  - the first paint: making the page after the index is built to the first frame drawn with
//    its rows;
//  - rebuilds (compact grid switched, trending arriving, a progress change): main-loop time of
//    the rebuild and of the frame after it; RSS over 20 rebuilds;
//  - a scroll from top to bottom, 60 px per frame: per-frame work (before-paint to after-paint),
//    the longest main-loop stall (1 ms timer probe), rows built and picture requests.
//   build/bench/home_bench [items]
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/browse/ui/featured_carousel.hpp"
#include "app/browse/ui/home_screen.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/catalogo_do_inicio.hpp"
#include "tests/app/browse/home_screen_test_access.hpp"

using namespace narvo;
using Access = browse::test::HomeScreenTestAccess;
using bench::Clock;
using bench::ms;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

struct Quadros {
  std::vector<double> trabalho;
  gint64 inicio = 0;
  bool medindo = false;
};
Quadros quadros;

void antesDePintar(GdkFrameClock*, gpointer) { quadros.inicio = g_get_monotonic_time(); }
void depoisDePintar(GdkFrameClock*, gpointer) {
  if (quadros.medindo && quadros.inicio) quadros.trabalho.push_back((g_get_monotonic_time() - quadros.inicio) / 1000.0);
}

void girar(int ms) {
  for (auto fim = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < fim;) g_main_context_iteration(nullptr, FALSE);
}

// The baseline: a sorted copy of the whole kind, as a straightforward page would build it.
std::vector<ContentItem> copiaOrdenada(const std::vector<ContentItem>& itens, bool porNota) {
  std::vector<ContentItem> c;
  for (const auto& i : itens)
    if (porNota ? catalogue::isTopRatedWithImage(i) : catalogue::hasImage(i)) c.push_back(i);
  if (porNota)
    std::stable_sort(c.begin(), c.end(), [](const ContentItem& a, const ContentItem& b) { return *a.rating() > *b.rating(); });
  else
    std::stable_sort(c.begin(), c.end(), catalogue::compareByAddedDesc);
  if (c.size() > 30) c.erase(c.begin() + 30, c.end());
  return c;
}

double p(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::atoi(argv[1]) : 250000;
  const int filmes = total / 2, series = total * 2 / 5, canais = total - filmes - series;
  int gargc = 1;
  gtk_init(&gargc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));

  auto ex = std::make_unique<browse::test::CatalogoDeExemplo>();
  browse::test::servirFundos(ex->imagens);
  auto& raiz = ui_kit::ProviderScope::root();
  auto ajustes = std::make_shared<core::SettingsProvider>(*ex->prefs);
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*ex->prefs);
  raiz.install(ajustes);
  raiz.install(preferencias);
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  auto construirIndice = [&] {
    bench::runUntilDone(indice->rebuildFrom(std::string("a"), browse::test::linhasDoInicio(ex->imagens, "filme", filmes, 1),
                                            browse::test::linhasDoInicio(ex->imagens, "serie", series, 2),
                                            browse::test::linhasDoInicio(ex->imagens, "canal", canais, 3), {}, {}, {}));
  };
  construirIndice();
  std::printf("catalogue: %d movies, %d series, %d channels\n", filmes, series, canais);

  // ---- selections against the full sorted copy, same run (movies, the larger kind)
  {
    std::printf("\nselection of 30 (movies, %d items)          ms\n", filmes);
    for (int porNota = 1; porNota >= 0; --porNota) {
      construirIndice();  // fresh build: nothing kept, no item field read yet
      auto t0 = Clock::now();
      auto ordenada = copiaOrdenada(indice->movies(), porNota);
      const double base = ms(Clock::now() - t0);
      construirIndice();
      t0 = Clock::now();
      auto primeira = porNota ? indice->topRated(TipoDeItem::filme) : indice->recentlyAdded(TipoDeItem::filme);
      const double sel = ms(Clock::now() - t0);
      t0 = Clock::now();
      for (int i = 0; i < 100; ++i) (void)(porNota ? indice->topRated(TipoDeItem::filme) : indice->recentlyAdded(TipoDeItem::filme));
      const double guardada = ms(Clock::now() - t0) / 100;
      bool iguais = primeira.size() == ordenada.size();
      for (std::size_t i = 0; iguais && i < primeira.size(); ++i) iguais = primeira[i].id() == ordenada[i].id();
      std::printf("  %-12s full sorted copy %8.2f | partial selection %7.2f (%.0fx) | kept %8.4f (%.0fx) %s\n",
                  porNota ? "top rated" : "recent", base, sel, base / sel, guardada, base / guardada,
                  iguais ? "same list" : "DIFFERENT LIST");
    }
  }

  // ---- the page
  Gtk::Window janela;
  janela.set_default_size(1280, 800);
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();
  girar(800);
  auto* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(janela.gobj()));
  g_signal_connect(relogio, "before-paint", G_CALLBACK(antesDePintar), nullptr);
  g_signal_connect(relogio, "after-paint", G_CALLBACK(depoisDePintar), nullptr);

  construirIndice();
  browse::FontesDoInicio fontes = browse::fontesDoInicioDe(nav);
  fontes.indice = indice;
  fontes.provedor = ex->catalogo;
  fontes.preferencias = preferencias;
  fontes.ajustes = ajustes;
  fontes.progresso = ex->progresso;
  browse::FonteDeTendencias nenhuma;
  nenhuma.contaAtiva = [] { return std::optional<std::string>(); };
  fontes.tendencias = nenhuma;
  auto* imagens = &ex->imagens;
  fontes.detalhes = [imagens](ContentItem item) -> core::Task<catalogue::DetailsResult> {
    co_return browse::test::detalhesDeExemplo(*imagens, item);
  };
  const auto t0 = Clock::now();
  auto tela = std::make_unique<browse::HomeScreen>(std::move(fontes));
  auto* home = tela.get();
  nav.push("/inicio", std::move(tela), ui_kit::PageTransition::none);
  quadros.trabalho.clear();
  quadros.medindo = true;
  while (!(Access::built(*home, "recentes:filmes") && !quadros.trabalho.empty())) g_main_context_iteration(nullptr, TRUE);
  const double primeira = ms(Clock::now() - t0);
  std::printf("\nfirst paint (page made to the first frame with rows): %.1f ms\n", primeira);
  girar(1500);

  // ---- rebuilds
  bench::TimerProbe parada;
  // Elapsed: the change to its end (awaited saves included); stall: the longest main-loop
  // block meanwhile (1 ms timer probe); frame: the longest frame in the 300 ms after.
  std::printf("\nrebuild                      elapsed ms   longest stall ms   longest frame ms\n");
  const auto medirReconstrucao = [&](const char* nome, const std::function<void()>& mudar) {
    girar(300);
    quadros.trabalho.clear();
    bench::TimerProbe sonda;
    sonda.start();
    const auto t = Clock::now();
    mudar();
    const double r = ms(Clock::now() - t);
    girar(300);
    sonda.stop();
    std::printf("  %-26s %8.2f   %14.2f   %14.2f\n", nome, r, ms(sonda.longest),
                quadros.trabalho.empty() ? 0.0 : *std::max_element(quadros.trabalho.begin(), quadros.trabalho.end()));
  };
  medirReconstrucao("compact grid on", [&] { bench::runUntilDone(preferencias->definirGradeCompacta(true)); });
  medirReconstrucao("compact grid off", [&] { bench::runUntilDone(preferencias->definirGradeCompacta(false)); });
  medirReconstrucao("trending arriving (rebuild)", [&] { Access::rebuild(*home); });
  medirReconstrucao("progress change", [&] {
    library::ProgressUpdate f;
    f.contentId = std::string(indice->movies().at(3).id());
    f.contentType = library::ContentType::movie;
    f.positionSeconds = 1200;
    f.durationSeconds = 6000;
    bench::runUntilDone(ex->progresso->updateProgress(f));
  });
  const long rssAntes = bench::currentRssKb();
  for (int i = 0; i < 20; ++i) {
    Access::rebuild(*home);
    girar(30);
  }
  girar(300);
  std::printf("  RSS over 20 rebuilds: %ld kB -> %ld kB\n", rssAntes, bench::currentRssKb());

  // ---- scroll from top to bottom
  auto ajuste = home->list().get_vadjustment();
  const auto chaves = Access::keys(*home);
  const auto construidasAntes = std::count_if(chaves.begin(), chaves.end(), [&](auto& c) { return Access::built(*home, c); });
  const std::size_t pedidosAntes = ex->imagens.requests().size();
  quadros.trabalho.clear();
  parada.start();
  const double fim = ajuste->get_upper() - ajuste->get_page_size();
  while (ajuste->get_value() < fim - 1) {
    ajuste->set_value(std::min(fim, ajuste->get_value() + core::scaledPx(60)));
    // One step per frame.
    const auto n = quadros.trabalho.size();
    while (quadros.trabalho.size() == n) g_main_context_iteration(nullptr, TRUE);
  }
  girar(300);
  parada.stop();
  const auto construidasDepois = std::count_if(chaves.begin(), chaves.end(), [&](auto& c) { return Access::built(*home, c); });
  std::printf("\nscroll top to bottom (%zu entries, %.0f px): %zu frames, work p50 %.1f p95 %.1f max %.1f ms, longest stall %.1f ms\n",
              chaves.size(), fim, quadros.trabalho.size(), p(quadros.trabalho, 0.5), p(quadros.trabalho, 0.95),
              p(quadros.trabalho, 1.0), ms(parada.longest));
  std::printf("  rows built: %ld at the top, %ld after the scroll; picture requests during the scroll: %zu\n",
              long(construidasAntes), long(construidasDepois), ex->imagens.requests().size() - pedidosAntes);
  nav.pop();
  girar(200);
  raiz.clear();
  return 0;
}
