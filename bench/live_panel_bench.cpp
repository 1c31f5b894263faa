// The full-screen live view's channel panel over a large list against a small one, in one run,
// in a real window (run it under tests/support/isolated-session.sh --wm), with a generated guide
// of every channel loaded through the real guide service from a loopback host. For each list:
// the panel's first frame after it is asked to open, a scripted scroll of its rows (one step per
// frame-clock tick) with the work per frame and the guide lookups per frame (every row counts
// its own), the resident memory along the scroll, the longest main-loop stall (1 ms timer
// probe), and five quick zaps (how many channels were tuned).
//   build/bench/live_panel_bench [channels] [baseline-channels] [programmes-per-channel]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/linha_de_canal_test_access.hpp"
#include "tests/app/browse/tela_ao_vivo_cheia_test_access.hpp"
#include "tests/app/ui_kit/ui/virtual_grid_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using bench::Clock;
using bench::ms;
using Acesso = browse::test::TelaAoVivoCheiaTestAccess;
using RowAccess = browse::test::LinhaDeCanalTestAccess;
using GridAccess = ui_kit::test::VirtualGridTestAccess;

namespace {

// The condition is checked again only after an iteration, and TRUE lets that iteration sleep until
// a source is ready, so something on the default main context must wake the loop for the condition
// to be noticed.
void rodarAte(const std::function<bool()>& pronto) {
  while (!pronto()) g_main_context_iteration(nullptr, TRUE);
}
void rodarPor(int milis) {
  auto fim = Clock::now() + std::chrono::milliseconds(milis);
  rodarAte([&] { return Clock::now() >= fim; });
}
double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * (v.size() - 1) + 0.5))];
}

// Depth-first search that tests the widget itself before its children and returns the first match,
// or nullptr when the subtree has none. The pointer is borrowed from the widget tree.
template <class T>
T* acharNoArvore(Gtk::Widget* w) {
  if (auto* d = dynamic_cast<T*>(w)) return d;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* d = acharNoArvore<T>(f)) return d;
  return nullptr;
}

// Every channel row of the pool, by walking the grid's children.
std::vector<browse::LinhaDeCanal*> acharTodos(Gtk::Widget* w) {
  std::vector<browse::LinhaDeCanal*> v;
  // A std::function rather than auto, because the lambda calls itself through the captured name.
  std::function<void(Gtk::Widget*)> andar = [&](Gtk::Widget* x) {
    // A row ends the descent: its own children are not searched.
    if (auto* l = dynamic_cast<browse::LinhaDeCanal*>(x)) {
      v.push_back(l);
      return;
    }
    if (auto* c = dynamic_cast<Gtk::Container*>(x))
      for (auto* f : c->get_children()) andar(f);
  };
  andar(w);
  return v;
}

// Times are in milliseconds and resident memory in kB. quadros has one entry per measured paint,
// consultasPorQuadro one per scroll tick.
struct Resultado {
  double primeiroQuadro = 0;
  std::vector<double> quadros;
  std::vector<int> consultasPorQuadro;
  double paradaMaisLonga = 0;
  long rssInicio = 0, rssMeio = 0, rssFim = 0;
  int sintonias = 0;
  std::size_t linhasVivas = 0;
};

// Runs the whole scenario in a window of its own, over the first n rows of linhas; n must not
// exceed the row count. Both lists therefore share the same row data, and the small one is a
// prefix of the large one.
Resultado medir(std::size_t n, const catalogue::RowsPtr& linhas) {
  Resultado r;
  std::vector<catalogue::ContentItem> canais;
  canais.reserve(n);
  for (std::size_t i = 0; i < n; ++i) canais.emplace_back(catalogue::TipoDeItem::canal, linhas, i);

  Gtk::Window janela;
  janela.set_default_size(1280, 800);
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  playback::JanelaDoPlayerGtk janelaDoPlayer(janela);
  browse::OpcoesDaTelaAoVivoCheia o;
  o.deps.janela = &janelaDoPlayer;
  o.enderecoDoCanal = [](const catalogue::ContentItem&) { return std::optional<std::string>(); };  // no video
  auto pagina = std::make_unique<browse::TelaAoVivoCheia>(canais, int(n / 2), std::move(o));
  // Taken before pagina is moved into the navigator, since the unique_ptr no longer gives access
  // to the page after the push.
  auto* tela = pagina.get();
  nav.push("/ao-vivo", std::move(pagina), ui_kit::PageTransition::none);
  janela.show_all();
  rodarPor(800);

  // Frame work on the window's clock.
  struct Quadros {
    gint64 inicio = 0;
    std::vector<double> trabalho;
    bool medindo = false;
    int pinturas = 0;
  } q;
  // A widget has a frame clock only once it is realized, so this has to come after show_all.
  GdkFrameClock* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(janela.gobj()));
  g_signal_connect(relogio, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                     static_cast<Quadros*>(d)->inicio = g_get_monotonic_time();
                   }), &q);
  // Every paint is counted, but its duration is kept only while medindo is set. Tick callbacks run
  // between before-paint and after-paint, so the scroll step and its walk over the pool are part
  // of the measured work. The clock reads microseconds; dividing by 1000 gives milliseconds.
  g_signal_connect(relogio, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                     auto* q = static_cast<Quadros*>(d);
                     ++q->pinturas;
                     // inicio is still 0 if the handlers were connected in the middle of a frame;
                     // such a paint has no start to measure from.
                     if (q->medindo && q->inicio) q->trabalho.push_back((g_get_monotonic_time() - q->inicio) / 1000.0);
                   }), &q);

  // The panel's first frame: from the request to the paint that shows it.
  auto* grade = acharNoArvore<ui_kit::VirtualGrid>(&Acesso::painel(*tela));
  const auto t0 = Clock::now();
  tela->estado().alternarListaDeCanais();
  // The count is read after the request, so only a paint that finishes later can end the wait. It
  // must also find the panel mapped and the grid holding live cells, which rules out a frame
  // painted before the rows exist.
  const int pinturas = q.pinturas;
  rodarAte([&] { return q.pinturas > pinturas && Acesso::painel(*tela).get_mapped() && grade->liveCells() > 0; });
  r.primeiroQuadro = ms(Clock::now() - t0);
  rodarPor(400);  // the slide ends

  // Every row keeps its own count of lookups, so the sum over the pool grows by the lookups made.
  auto somaDoPool = [&] {
    int total = 0;
    for (auto* w : acharTodos(grade)) total += RowAccess::guideLookups(*w);
    return total;
  };
  // Started only now and stopped right after the scroll, so stalls from opening the panel or from
  // zapping stay out of paradaMaisLonga.
  bench::TimerProbe sonda;
  sonda.start();
  r.rssInicio = bench::currentRssKb();
  auto a = GridAccess::axisAdjustment(*grade);
  int ticks = 0;
  bool pronto = false;
  // Lookups made while the panel opened are already in this sum, which keeps them out of the first
  // tick's difference.
  int anterior = somaDoPool();
  q.medindo = true;
  // The callback captures locals by reference; that holds because the wait below does not return
  // until pronto is set, and the same call returns false to remove the callback.
  grade->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    const double max = a->get_upper() - a->get_page_size();
    // Each tick advances 132 units, clamped to the last scroll position; 300 ticks cover at most
    // 39,600.
    a->set_value(std::min(max, a->get_value() + 66 * 2));
    // The difference covers everything since the previous tick. Lookups that this step causes
    // later in the frame, during layout for instance, land in the next tick's entry.
    const int agora = somaDoPool();
    r.consultasPorQuadro.push_back(agora - anterior);
    anterior = agora;
    // A scroll that reaches the end of the list before tick 150 leaves rssMeio at 0.
    if (++ticks == 150) r.rssMeio = bench::currentRssKb();
    if (ticks >= 300 || a->get_value() >= max) {
      pronto = true;
      return false;
    }
    return true;
  });
  rodarAte([&] { return pronto; });
  q.medindo = false;
  r.rssFim = bench::currentRssKb();
  r.paradaMaisLonga = ms(sonda.longest);
  sonda.stop();
  r.quadros = q.trabalho;
  r.linhasVivas = grade->liveCells();

  // Five quick zaps, 100 ms apart: one tune.
  tela->estado().alternarListaDeCanais();
  rodarPor(300);
  std::size_t ultimo = tela->estado().indiceAtual();
  for (int i = 0; i < 5; ++i) {
    tela->estado().zaparCanal(-1);
    auto fim = Clock::now() + std::chrono::milliseconds(100);
    rodarAte([&] {
      // The wait's condition doubles as the counter: after each loop iteration it compares the
      // current index with the last one seen, and a change counts as one tune.
      if (tela->estado().indiceAtual() != ultimo) ++r.sintonias, ultimo = tela->estado().indiceAtual();
      return Clock::now() >= fim;
    });
  }
  // Keeps counting for 800 ms after the last zap's own 100 ms, so a tune that is delayed until the
  // zapping stops is still seen.
  auto fim = Clock::now() + std::chrono::milliseconds(800);
  rodarAte([&] {
    if (tela->estado().indiceAtual() != ultimo) ++r.sintonias, ultimo = tela->estado().indiceAtual();
    return Clock::now() >= fim;
  });
  return r;
}

// The average divides all lookups by the number of scroll ticks: 45 lookups over 300 ticks print
// as 0.15. An empty scroll prints 0.
void imprimir(std::size_t n, const Resultado& r) {
  int maxConsultas = 0;
  long somaConsultas = 0;
  for (int c : r.consultasPorQuadro) maxConsultas = std::max(maxConsultas, c), somaConsultas += c;
  std::printf("%6zu channels: first panel frame %.1f ms; scroll %zu frames, work p50 %.2f p95 %.2f max %.2f ms; "
              "guide lookups per frame max %d (%.2f on average, %zu rows in the pool); longest stall %.1f ms; "
              "RSS %ld -> %ld -> %ld kB; five zaps tuned %d time(s)\n",
              n, r.primeiroQuadro, r.quadros.size(), percentil(r.quadros, 0.5), percentil(r.quadros, 0.95),
              percentil(r.quadros, 1.0), maxConsultas,
              r.consultasPorQuadro.empty() ? 0.0 : double(somaConsultas) / r.consultasPorQuadro.size(), r.linhasVivas,
              r.paradaMaisLonga, r.rssInicio, r.rssMeio, r.rssFim, r.sintonias);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t grande = argc > 1 ? std::stoul(argv[1]) : 50000;
  const std::size_t pequeno = argc > 2 ? std::stoul(argv[2]) : 500;
  const int programas = argc > 3 ? std::stoi(argv[3]) : 6;
  // GTK is told there is only the program name, so it does not try to parse the bench's numeric
  // arguments.
  int gargc = 1;
  gtk_init(&gargc, &argv);
  // No Gtk::Main object is created here, so the gtkmm type wrappers have to be set up by hand
  // after gtk_init and before the first gtkmm widget.
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  ui_kit::instalarTemaDoKit();
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));

  // The fake Xtream-style server's channel list and its guide, every channel with `programas`
  // half-hour programmes from an hour ago.
  narvo::test::FakeXtreamServer::Options so;
  so.liveRows = grande;
  so.vodRows = 1;
  so.seriesRows = 1;
  // A total over all channels: 50,000 channels with 6 programmes each make 300,000.
  so.guideProgrammes = grande * std::size_t(programas);
  // Integer division rounds the time down to a half hour before the hour is subtracted: 1,000,000
  // s becomes 999,000, then 995,400.
  so.guideStart = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count() / 1800 * 1800 - 3600;
  narvo::test::FakeXtreamServer servidor(so);
  auto linhas = catalogue::decodeCatalogPayload(servidor.actionBody("get_live_streams"), "canais").rows;

  narvo::test::TempDir pasta;
  core::HttpTransport transporte{core::HttpTransport::Options{.reuseConnections = false}};
  sources::NetworkTypeMonitor rede;
  sources::EpgServiceOptions eo;
  eo.transport = &transporte;
  eo.network = &rede;
  eo.cacheFolder = pasta.path() / "guia";
  auto servico = std::make_shared<sources::EpgService>(eo);
  bool carregado = false;
  const auto t0 = Clock::now();
  // The lambda captures nothing and takes all it needs as parameters: the coroutine frame keeps
  // its own copies of those, while the lambda object dies at the end of this statement. carregado
  // is passed by pointer and outlives the task's write because the next line waits for it.
  core::detach([](std::shared_ptr<sources::EpgService> s, std::string url, bool* pronto) -> core::Task<void> {
    co_await s->loadEpg(url);
    *pronto = true;
  }(servico, servidor.baseUrl() + "/xmltv.php?username=user&password=pass", &carregado), "guia");
  rodarAte([&] { return carregado; });
  std::error_code erro;
  std::uintmax_t bytes = 0;
  for (auto& f : std::filesystem::directory_iterator(pasta.path() / "guia", erro)) bytes += f.file_size(erro);
  std::printf("guide: %zu channels x %d programmes, %.1f MB of XML, loaded in %.0f ms (%zu guide channels)\n", grande,
              programas, bytes / 1048576.0, ms(Clock::now() - t0), servico->channels().size());
  // Installed once the guide has loaded, so neither run measures rows against a half-filled guide.
  ui_kit::ProviderScope::root().install(servico);

  // The small list goes first, so the large run's memory figures start from whatever this one
  // leaves resident.
  auto base = medir(pequeno, linhas);
  auto grandeR = medir(grande, linhas);
  imprimir(pequeno, base);
  imprimir(grande, grandeR);
  std::printf("ratio of the first panel frame, %zu / %zu channels: %.2f\n", grande, pequeno,
              base.primeiroQuadro > 0 ? grandeR.primeiroQuadro / base.primeiroQuadro : 0.0);
  // Both windows are local to medir and already gone here, so no row outlives the service's
  // registration.
  ui_kit::ProviderScope::root().remove<sources::EpgService>();
  return 0;
}
