// The full catalogue refresh of a 250,000-item account (150,000 movies, 50,000 series, 50,000
// channels) from narvo-fake-xtream, with the content-sync dialog open over a real window and
// without it, in one run: each round runs both modes in child processes of their own (so each
// has its own peak RSS), alternating which goes first. Reports wall time and peak RSS of both
// and their ratios, the longest main-loop stall of each, and how often the dialog's rows and bar
// repainted against the number of state changes.
// Needs a display: tests/support/isolated-session.sh build/bench/sync_dialog_bench [rounds]
#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "bench/bench_support.hpp"
#include "bench/provider_rig.hpp"
#include "tests/app/frame/ui/dialogo_de_atualizacao_desktop_test_access.hpp"

using SyncDialogAccess = narvo::frame::test::DialogoDeAtualizacaoDesktopTestAccess;
using CatalogueRowAccess = narvo::frame::test::LinhaDoCatalogoTestAccess;

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {


// One refresh in this process; prints "wall_ms rss_kb stall_ms rows bar states".
int child(const std::string& baseUrl, bool comDialogo) {
  core::markMainThread();
  bench::ProviderRig rig("narvo-sync-bench");
  // The user name and password here match the "user:pass" that main gives the fake server, and the
  // id "acc" is the one setActiveAccount selects below.
  rig.createProvider({catalogue::XtreamAccount({.id = "acc", .url = baseUrl, .username = "user", .password = "pass"})});
  auto& provider = rig.provider;
  auto& cache = rig.cache;
  auto& capacity = rig.capacity;
  provider->setActiveAccount("acc");
  // The database file sits under the rig's folder, so removing that folder at the end takes it
  // too. The preloader and the refresh below keep plain pointers to the database and the cache,
  // which therefore have to outlive both.
  catalogue_data::ContentDatabase database(catalogue_data::ContentDatabaseOptions{.file = rig.folder / "bancos" / catalogue_data::kContentDatabaseFile});
  catalogue_data::ContentPreloaderOptions preloadOptions;
  preloadOptions.database = &database;
  preloadOptions.persistentCache = &cache;
  preloadOptions.capacity = &capacity;
  preloadOptions.imageCache = [] { return std::shared_ptr<ui_kit::ImageCacheManager>(); };
  catalogue_data::ContentPreloader preloader(std::move(preloadOptions));
  catalogue_data::AtualizacaoDeConteudoOptions o;
  o.database = &database;
  o.preloader = &preloader;
  o.persistentCache = &cache;
  o.openPreferences = rig.openPreferences();
  o.resetTrending = [](bool, bool) {};
  catalogue_data::AtualizacaoDeConteudo atualizacao(std::move(o));
  // Counts the state notifications in both modes, as the listener is added before any dialog
  // exists. It holds a reference to this local, which stays valid because the function ends in
  // _Exit and never returns.
  int estados = 0;
  atualizacao.estado().addListener([&estados] { ++estados; });

  // Both modes have the window and the theme; only the dialog differs.
  Gtk::Main::init_gtkmm_internals();
  core::ensureScaledBinding(core::globalUiZoomProvider());
  shell::instalarTemaBase();
  // A fixed locale gives both modes the same texts, whatever the environment's language is.
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  Gtk::Window janela;
  janela.set_default_size(980, 620);
  ui_kit::DesktopNavigator nav(true);
  // Some text on the page in both modes: the fonts are loaded before anything is measured.
  auto pagina = std::make_unique<Gtk::Box>();
  pagina->pack_start(*Gtk::manage(new Gtk::Label("Narvo Player · Updating Content 250,000")), Gtk::PACK_SHRINK);
  nav.push("/", std::move(pagina), ui_kit::PageTransition::none);
  janela.add(nav);
  janela.show_all();
  // Turns the main loop for half a second so that showing the window is not part of the
  // measurement. The iterations do not block, so the deadline is checked even when no event
  // arrives.
  const auto pronto = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < pronto) g_main_context_iteration(nullptr, FALSE);
  ::malloc_trim(0);

  ui_kit::ProviderScope::root().install(provider);
  bench::TimerProbe probe;
  probe.start();
  // The clock starts before the dialog is made, so the wall time with the dialog includes building
  // it.
  const auto inicio = Clock::now();
  frame::SyncDialogOptions opcoes;
  opcoes.refresh = &atualizacao;
  opcoes.closeDelay = std::chrono::milliseconds(0);
  // Declared outside the condition so that the dialog's task is still alive while the loop below
  // drives the refresh.
  std::optional<core::Task<void>> dialogo;
  if (comDialogo) dialogo = frame::mostrarDialogoDeSincronizacao(&nav, opcoes);
  // The dialog's run and this one are the same single-flight refresh.
  auto resultado = bench::runUntilDone(atualizacao.run(provider));
  // Taken when the refresh finishes; the dialog's own task is not waited for.
  const double wallMs = ms(Clock::now() - inicio);
  probe.stop();
  int linhas = 0, barra = 0;
  // Walks the widget tree below the navigator with an explicit stack and stops at the first
  // dialog. Without one the result is null and both repaint counts stay 0.
  if (auto* d = [&]() -> frame::DialogoDeAtualizacaoDesktop* {
        std::vector<Gtk::Widget*> pilha{&nav};
        while (!pilha.empty()) {
          Gtk::Widget* w = pilha.back();
          pilha.pop_back();
          if (auto* achado = dynamic_cast<frame::DialogoDeAtualizacaoDesktop*>(w)) return achado;
          if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* f : c->get_children()) pilha.push_back(f);
        }
        return nullptr;
      }()) {
    // Each of the three rows gives up its first paint: counts of 4, 3 and 2 add 3 + 2 + 1 = 6.
    for (auto tipo : {catalogue_data::TipoDeCatalogo::series, catalogue_data::TipoDeCatalogo::filmes, catalogue_data::TipoDeCatalogo::canais})
      linhas += CatalogueRowAccess::repaints(d->linha(tipo)) - 1;  // the first paint is the row's construction
    barra = SyncDialogAccess::barRepaints(*d);
  }
  // Seven fields separated by spaces, in the order executar scans them. The last is the outcome's
  // name, which has to be one word of at most 31 characters to be read whole.
  std::printf("%.1f %ld %.1f %d %d %d %s\n", wallMs, bench::peakRssKb(), ms(probe.longest), linhas, barra, estados,
              std::string(catalogue_data::nome(resultado)).c_str());
  // _Exit does not flush stdio, and output to a pipe is buffered, so without this the parent would
  // get no line.
  std::fflush(stdout);
  // Done by hand and before _Exit, which runs no destructors.
  fs::remove_all(rig.folder);
  std::_Exit(0);
}

// The figures of one child run, in the order the child prints them.
struct Medida {
  double wallMs = 0;
  long rssKb = 0;
  double stallMs = 0;
  int linhas = 0, barra = 0, estados = 0;
  std::string resultado;
};

// Runs this same program again as a child and parses its line. Anything short of all seven fields
// ends the whole benchmark with status 3, so no partial round reaches the medians.
Medida executar(const char* self, const std::string& baseUrl, bool comDialogo) {
  std::string out = bench::run({self, "--child", baseUrl, comDialogo ? "dialog" : "plain"});
  Medida m;
  // Room for the 31 characters that %31s admits and the terminator.
  char resultado[32] = {};
  if (std::sscanf(out.c_str(), "%lf %ld %lf %d %d %d %31s", &m.wallMs, &m.rssKb, &m.stallMs, &m.linhas, &m.barra,
                  &m.estados, resultado) != 7) {
    std::fprintf(stderr, "child failed: %s\n", out.c_str());
    std::exit(3);
  }
  m.resultado = resultado;
  return m;
}

// Sorts its own copy, so the caller's round order stays. Five values give the third smallest, four
// give the upper of the middle two. The list must not be empty.
double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The four arguments are those executar passes. Only this branch initialises GTK; the parent
  // opens no window.
  if (argc == 4 && std::string(argv[1]) == "--child") {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
    return child(argv[2], std::string(argv[3]) == "dialog");
  }
  const int rodadas = argc > 1 ? std::atoi(argv[1]) : 5;
  // One server lives in the parent for the whole run, so every child of every round refreshes from
  // the same catalogue.
  bench::FakeServerChild server(NARVO_FAKE_XTREAM, bench::fakeServerArgs("150000", "50000", "50000", {"user:pass"}));
  std::printf("250,000 items (150,000 movies, 50,000 series, 50,000 channels), %d rounds\n", rodadas);
  std::vector<double> wallSem, wallCom, rssSem, rssCom, stallSem, stallCom;
  for (int r = 0; r < rodadas; ++r) {
    Medida sem, com;
    // Swapping the order keeps a drift in the machine's load from always falling on the same mode.
    // With five rounds, the plain mode goes first in three and the dialog in two.
    if (r % 2 == 0) {
      sem = executar(argv[0], server.baseUrl, false);
      com = executar(argv[0], server.baseUrl, true);
    } else {
      com = executar(argv[0], server.baseUrl, true);
      sem = executar(argv[0], server.baseUrl, false);
    }
    std::printf("round %d: without %.0f ms, %ld kB, stall %.1f ms (%s) | with %.0f ms, %ld kB, stall %.1f ms (%s); "
                "state changes %d, row repaints %d, bar repaints %d\n",
                r + 1, sem.wallMs, sem.rssKb, sem.stallMs, sem.resultado.c_str(), com.wallMs, com.rssKb, com.stallMs,
                com.resultado.c_str(), com.estados, com.linhas, com.barra);
    wallSem.push_back(sem.wallMs);
    wallCom.push_back(com.wallMs);
    rssSem.push_back(double(sem.rssKb));
    rssCom.push_back(double(com.rssKb));
    stallSem.push_back(sem.stallMs);
    stallCom.push_back(com.stallMs);
  }
  // The ratios divide one median by the other: 2200 ms with and 2000 ms without print 1.100x. The
  // stall figures are medians of each run's longest stall, not the worst over all rounds.
  std::printf("medians: wall %.0f ms without, %.0f ms with (%.3fx); peak RSS %.0f kB without, %.0f kB with (%.3fx); "
              "longest stall %.1f ms without, %.1f ms with\n",
              mediana(wallSem), mediana(wallCom), mediana(wallCom) / mediana(wallSem), mediana(rssSem), mediana(rssCom),
              mediana(rssCom) / mediana(rssSem), mediana(stallSem), mediana(stallCom));
  return 0;
}
