// The history tab of the favourites page with a long history against a short one, in one run:
// the real progress provider on a temporary preferences file with N records (movies and
// episodes of a generated catalogue), the page in a real window. For each N: the first paint
// after getWatchHistory answers (the history applied to the first frame drawn with tiles), the
// frame work (before-paint to after-paint) while scrolling from the frame clock at 60 px per
// tick down and back, the longest main-loop stall during the reloads (30, each after one record
// changed) and the RSS before, after ten and after all of them; the idle loop's own longest
// stall as the baseline for the stalls.
// Needs a display: DISPLAY=:N build/bench/minha_lista_bench [long] [short] [reloads]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/browse/ui/favorites_history_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/content_progress_store.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/favorites_history_screen_test_access.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using bench::Clock;
using Access = browse::test::FavoritesHistoryScreenTestAccess;

namespace {

int gRecargas = 30;

struct Quadros {
  gint64 inicio = 0;
  bool medindo = false;
  std::vector<double> trabalho;
};

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * (v.size() - 1) + 0.5))];
}

void rodarAte(const std::function<bool()>& pronto) {
  while (!pronto()) g_main_context_iteration(nullptr, TRUE);
}
void rodarPor(int milis) {
  auto fim = Clock::now() + std::chrono::milliseconds(milis);
  while (Clock::now() < fim) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
}

// The longest gap between the 1 ms ticks of the loop while `trabalho` runs.
double maiorParadaDurante(const std::function<void()>& trabalho) {
  Clock::time_point ultimo = Clock::now();
  double maior = 0;
  auto batida = Glib::signal_timeout().connect(
      [&] {
        const auto agora = Clock::now();
        maior = std::max(maior, bench::ms(agora - ultimo));
        ultimo = agora;
        return true;
      },
      1);
  trabalho();
  batida.disconnect();
  return maior;
}

catalogue::RowsPtr linhas(int n, const char* chave, const char* nome) {
  engine::EncodableList lista;
  for (int i = 0; i < n; ++i)
    lista.emplace_back(engine::EncodableMap{{chave, i + 1}, {"name", std::string(nome) + " " + std::to_string(i + 1)}});
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(lista));
}

struct Resultado {
  double primeiraPintura = 0;
  std::vector<double> quadros;
  double maiorParada = 0;
  long rssAntes = 0, rssDepois = 0, rssDepois10 = 0;
};

Resultado medir(Gtk::Window& janela, ui_kit::DesktopNavigator& nav, browse::FontesDaMinhaLista fontes,
                std::shared_ptr<library::ContentProgressProvider> progresso, core::AppPreferences& prefs,
                const std::string& conta, int n) {
  Resultado r;
  for (int i = 0; i < n; ++i) {
    library::ContentProgressModel m;
    m.userId = conta;
    const bool episodio = i % 3 == 0;
    m.contentId = episodio ? "ep" + std::to_string(i) : std::to_string(i + 1);
    m.contentType = episodio ? library::ContentType::episode : library::ContentType::movie;
    m.positionSeconds = 600 + i % 3000;
    m.durationSeconds = 5400;
    m.lastUpdated = std::chrono::system_clock::now() - std::chrono::minutes(i);
    m.contentTitle = "Registro " + std::to_string(i);
    if (episodio) {
      m.seriesId = std::to_string(i % 300 + 1);
      m.seriesTitle = "Série " + std::to_string(i % 300 + 1);
      m.seasonNumber = 1 + i % 4;
      m.episodeNumber = 1 + i % 12;
    }
    prefs.setString(library::progressKey(conta, m.contentId), m.toJson());
  }
  progresso->updateUser(conta);
  bench::runUntilDone(progresso->initialize(conta));

  auto tela = std::make_unique<browse::FavoritesHistoryScreen>(fontes);
  auto* t = tela.get();
  t->selectTab(browse::FavoritesHistoryScreen::Tab::history);
  Clock::time_point aplicado{};
  bool pintado = false;
  Access::historyShown(*t).connect([&] {
    if (aplicado == Clock::time_point{}) aplicado = Clock::now();
  });
  GdkFrameClock* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(janela.gobj()));
  struct Primeira {
    Clock::time_point* aplicado;
    bool* pintado;
    double* ms;
    browse::FavoritesHistoryScreen* tela;
    std::size_t n;
  } primeira{&aplicado, &pintado, &r.primeiraPintura, t, std::size_t(n)};
  const gulong idPrimeira = g_signal_connect(relogio, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                                               auto* p = static_cast<Primeira*>(d);
                                               if (*p->pintado || *p->aplicado == Clock::time_point{}) return;
                                               if (Access::history(*p->tela).history().size() != p->n ||
                                                   Access::historyList(*p->tela).liveCells() == 0)
                                                 return;
                                               *p->ms = bench::ms(Clock::now() - *p->aplicado);
                                               *p->pintado = true;
                                             }),
                                             &primeira);
  nav.push("/historico-" + conta, std::move(tela), ui_kit::PageTransition::none);
  rodarAte([&] { return pintado; });
  g_signal_handler_disconnect(relogio, idPrimeira);
  rodarPor(300);

  // Scrolling: one step per tick, down to the end (at most 600 ticks) and back up.
  Quadros q;
  const gulong antes = g_signal_connect(relogio, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                                          static_cast<Quadros*>(d)->inicio = g_get_monotonic_time();
                                        }),
                                        &q);
  const gulong depois = g_signal_connect(relogio, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                                           auto* q = static_cast<Quadros*>(d);
                                           if (q->medindo && q->inicio)
                                             q->trabalho.push_back((g_get_monotonic_time() - q->inicio) / 1000.0);
                                         }),
                                         &q);
  auto& lista = Access::historyList(*t);
  bool fim = false;
  int ticks = 0;
  double passo = 60;
  q.medindo = true;
  lista.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    const double max = lista.maxOffset();
    lista.setOffset(std::clamp(lista.offset() + passo, 0.0, max));
    if (passo > 0 && (lista.offset() >= max || ticks >= 600)) passo = -60;
    if (++ticks >= 1200 || (passo < 0 && lista.offset() <= 0)) {
      fim = true;
      return false;
    }
    return true;
  });
  rodarAte([&] { return fim; });
  q.medindo = false;
  r.quadros = q.trabalho;
  g_signal_handler_disconnect(relogio, antes);
  g_signal_handler_disconnect(relogio, depois);

  // Ten reloads: the longest gap between 1 ms ticks of the loop, and the RSS.
  r.rssAntes = bench::currentRssKb();
  r.maiorParada = maiorParadaDurante([&] {
    for (int i = 0; i < gRecargas; ++i) {
      if (i == 10) r.rssDepois10 = bench::currentRssKb();
      // One record moves on, so every reload has a change to show.
      library::ContentProgressModel m;
      m.userId = conta;
      m.contentId = "1";
      m.contentType = library::ContentType::movie;
      m.positionSeconds = 700 + i;
      m.durationSeconds = 5400;
      m.lastUpdated = std::chrono::system_clock::now();
      prefs.setString(library::progressKey(conta, m.contentId), m.toJson());
      bench::runUntilDone(t->reloadHistory());
      rodarPor(50);
    }
  });
  r.rssDepois = bench::currentRssKb();
  nav.back();
  rodarPor(100);
  return r;
}

void imprimir(const char* nome, int n, const Resultado& r) {
  std::size_t acima = std::count_if(r.quadros.begin(), r.quadros.end(), [](double v) { return v > 16; });
  std::printf("%s: %d records\n", nome, n);
  std::printf("  first paint after the answer %8.1f ms\n", r.primeiraPintura);
  std::printf("  scroll frames                %8zu\n", r.quadros.size());
  std::printf("  frame work p50/p95/max       %8.2f / %.2f / %.2f ms (over 16 ms: %zu)\n", percentil(r.quadros, 0.5),
              percentil(r.quadros, 0.95), percentil(r.quadros, 1.0), acima);
  std::printf("  longest stall, %d reloads    %8.1f ms\n", gRecargas, r.maiorParada);
  std::printf("  RSS before / after 10 / after %d reloads  %ld / %ld / %ld kB\n", gRecargas, r.rssAntes, r.rssDepois10,
              r.rssDepois);
}

}  // namespace

int main(int argc, char** argv) {
  const int longo = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int curto = argc > 2 ? std::atoi(argv[2]) : 50;
  if (argc > 3) gRecargas = std::max(10, std::atoi(argv[3]));
  int gargc = 1;
  gtk_init(&gargc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));

  narvo::test::TempDir pasta;
  auto prefs = bench::runUntilDone(core::AppPreferences::open(pasta.path() / "preferences.json"));
  auto p = prefs;
  library::ContentProgressCache cache([p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); });
  auto progresso = library::ContentProgressProvider::create(std::make_shared<library::ContentProgressStore>(cache));
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  bench::runUntilDone(indice->rebuildFrom(std::string("curto"), linhas(2000, "stream_id", "Filme"),
                                          linhas(300, "series_id", "Série"), nullptr, {}, {}, {}));

  Gtk::Window janela;
  janela.set_default_size(1280, 800);
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();
  rodarPor(500);

  browse::FontesDaMinhaLista fontes;
  fontes.indice = indice;
  fontes.progresso = progresso;
  // The same loop with nothing to do: the stalls this busy machine makes by itself.
  std::printf("idle loop, longest stall over 1 s      %8.1f ms\n", maiorParadaDurante([] { rodarPor(1000); }));
  // Warm-up: fonts, styles and the first tiles are made once per process.
  medir(janela, nav, fontes, progresso, *prefs, "aquecimento", curto);
  const Resultado c = medir(janela, nav, fontes, progresso, *prefs, "curto", curto);
  const Resultado l = medir(janela, nav, fontes, progresso, *prefs, "longo", longo);
  imprimir("baseline (short history)", curto, c);
  imprimir("long history", longo, l);
  std::printf("ratio: first paint %.2fx the short history's; p95 frame work %.2fx\n",
              c.primeiraPintura > 0 ? l.primeiraPintura / c.primeiraPintura : 0,
              percentil(c.quadros, 0.95) > 0 ? percentil(l.quadros, 0.95) / percentil(c.quadros, 0.95) : 0);
  progresso->dispose();
  return 0;
}
