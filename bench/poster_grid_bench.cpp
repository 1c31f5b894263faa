// The virtualised poster grid over 250,000 movies against a Gtk::FlowBox holding the same cards
// for 10,000, in one run, in a real window (run it under tests/support/isolated-session.sh --wm).
// Posters come from a loopback image host with 20 ms latency through the real picture cache in
// a temporary home. For each: the first paint (handing the items over to the first frame drawn
// with cards), then a scripted scroll driven from the frame clock: a slow stretch at 40 px per
// tick, top to bottom and back at a fixed delta per tick, and (grid) jumps as a scroll-bar drag
// makes them. Per-frame work is the time from the frame clock's before-paint to its after-paint;
// the longest main-loop stall comes from a 1 ms timer probe. The script runs twice on each side:
// the timed pass reads nothing back (a read waits for the X server to finish drawing); the
// checked pass reads the first card column from the X server after every frame, and only its
// count of frames drawn without cards is kept. Goals: at `delta` per tick no frame over 16 ms at
// p99 and none over 33 ms; at 40 px per tick none over 16 ms; RSS less the decoded-picture
// cache's bytes at most 10 % above its figure once the first screenful of pictures is in, all
// through the scroll (the cache fills up to its given size by design: its bytes are printed
// beside RSS); no frame of the scroll drawn without cards; first paint of the 250,000 items
// within 33 ms.
//   build/bench/poster_grid_bench [items] [baseline-items] [delta-px] [repeats]
// A delta of 0 skips the scrolls (and the baseline). `repeats` measures the first paint that many
// more times, each on a grid made anew in the same window (a warm toolkit: styles, fonts and
// shadow masks already made), and prints their median and range: one cold figure per process is
// noisy on a busy machine.
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/poster_grid_sizing.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/ui_kit/images/image_cache_manager_test_access.hpp"
#include "tests/app/ui_kit/ui/card_area.hpp"
#include "tests/app/ui_kit/ui/virtual_grid_test_access.hpp"
#include "tests/app/ui_kit/images/image_file_service_test_access.hpp"

using FileServiceAccess = narvo::ui_kit::test::ImageFileServiceTestAccess;
using VirtualGridAccess = narvo::ui_kit::test::VirtualGridTestAccess;
using CacheManagerAccess = narvo::ui_kit::test::ImageCacheManagerTestAccess;

using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {

// The stretch of the scripted scroll a frame belongs to (0 slow, 1 down, 2 jumps, 3 up).
int faseAtual = 0;

struct Quadros {
  std::vector<double> trabalho;  // ms per frame, before-paint to after-paint
  std::vector<int> fase;
  gint64 inicio = 0;
  bool medindo = false;
  // After each measured frame: the colours down the first card column as the X server shows
  // them; one colour means the frame drew no card.
  std::function<std::size_t()> cores;
  std::size_t semCartoes = 0, conferidos = 0;
};

struct Resultado {
  double primeiraPintura = 0;
  double entrega = 0;  // of it, handing the items over (making and binding the first cells)
  std::vector<double> quadros;
  std::vector<int> fases;
  double passo[4] = {0, 0, 0, 0};  // ms inside the scroll step (re-binding and placing cells)
  int passos[4] = {0, 0, 0, 0};
  double paradaMaisLonga = 0;
  std::size_t celulasMin = 0, celulasMax = 0;
  long rssInicio = 0, rssMeio = 0, rssFim = 0;
  long rssPrimeiraTela = 0, rssPico = 0;  // once the first screenful of pictures is in; the highest sample after
  // The decoded-picture cache's bytes at those samples (kB): it fills up to its given size as
  // the scroll meets new pictures, which is growth by design, not a leak.
  long cachePrimeiraTela = 0, cacheNoPico = 0;
  long semCachePico = 0;  // the highest RSS less the cache's bytes (kB)
  double cpuMs = 0, cpuPrincipalMs = 0, paredeMs = 0;  // the timed scroll: process and main-thread CPU, wall
  std::size_t ligacoes = 0, transferencias = 0;
  int ticks = 0;
  std::size_t semCartoes = 0, conferidos = 0;  // frames of the scroll drawn without cards, of those read back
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
  // A source of its own: with nothing else pending the loop would sleep past the end.
  bool acordou = false;
  const guint acorda = g_timeout_add(milis, +[](gpointer d) {
    *static_cast<bool*>(d) = true;
    return G_SOURCE_REMOVE;
  }, &acordou);
  rodarAte([&] { return Clock::now() >= fim; });
  if (!acordou) g_source_remove(acorda);
}

// Per-frame work stamps on the window's frame clock.
void medirQuadros(Gtk::Window& janela, Quadros& q) {
  GdkFrameClock* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(janela.gobj()));
  g_signal_connect(relogio, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                     static_cast<Quadros*>(d)->inicio = g_get_monotonic_time();
                   }), &q);
  g_signal_connect(relogio, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer d) {
                     auto* q = static_cast<Quadros*>(d);
                     if (!q->medindo || !q->inicio) return;
                     q->trabalho.push_back((g_get_monotonic_time() - q->inicio) / 1000.0);
                     q->fase.push_back(faseAtual);
                     if (q->cores) {
                       ++q->conferidos;
                       if (q->cores() <= 4) ++q->semCartoes;
                     }
                   }), &q);
}

// One scripted scroll: `lentos` ticks at 40 px, then `delta` per tick to the end and back, with
// `saltos` jumps across the range in between; one step per frame-clock tick.
void rolar(Gtk::Widget& alvo, Glib::RefPtr<Gtk::Adjustment> a, double delta, int lentos, int saltos, Resultado& r,
           const std::function<void()>& amostra) {
  enum { lento, descendo, pulando, subindo, fim } fase = lento;
  int n = 0;
  bool pronto = false;
  alvo.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    const double max = a->get_upper() - a->get_page_size();
    auto antesDoPasso = Clock::now();
    struct Medida {
      Clock::time_point t;
      Resultado& r;
      int fase;
      ~Medida() { r.passo[fase] += ms(Clock::now() - t); r.passos[fase]++; }
    } medida{antesDoPasso, r, int(fase) > 3 ? 3 : int(fase)};
    ++r.ticks;
    faseAtual = int(fase);
    if (r.ticks % 200 == 0) amostra();
    switch (fase) {
      case lento:
        a->set_value(std::min(max, a->get_value() + 40));
        if (++n >= lentos) fase = descendo, n = 0;
        break;
      case descendo:
        a->set_value(std::min(max, a->get_value() + delta));
        if (a->get_value() >= max) fase = saltos ? pulando : subindo;
        break;
      case pulando:
        // A bar drag: the thumb dropped at spread-out places of the range.
        a->set_value(max * double((n * 7919) % saltos) / saltos);
        if (++n >= saltos) fase = subindo, a->set_value(max);
        break;
      case subindo:
        a->set_value(std::max(0.0, a->get_value() - delta));
        if (a->get_value() <= 0) fase = fim;
        break;
      case fim:
        pronto = true;
        return false;
    }
    return true;
  });
  rodarAte([&] { return pronto; });
}

void imprimir(const char* nome, std::size_t itens, const Resultado& r) {
  std::printf("%s, %zu items\n", nome, itens);
  std::printf("  first paint            %8.1f ms", r.primeiraPintura);
  if (r.entrega > 0) std::printf(" (%.1f ms handing the items over, the rest up to the first frame drawn)", r.entrega);
  std::printf("\n");
  std::printf("  frames                 %8zu over %d ticks\n", r.quadros.size(), r.ticks);
  std::printf("  frame work p50/p95/p99/max %8.2f / %.2f / %.2f / %.2f ms\n", percentil(r.quadros, 0.5),
              percentil(r.quadros, 0.95), percentil(r.quadros, 0.99),
              r.quadros.empty() ? 0.0 : *std::max_element(r.quadros.begin(), r.quadros.end()));
  std::size_t acima = std::count_if(r.quadros.begin(), r.quadros.end(), [](double v) { return v > 16; });
  std::size_t acima33 = std::count_if(r.quadros.begin(), r.quadros.end(), [](double v) { return v > 33; });
  std::printf("  frames over 16 / 33 ms %8zu / %zu\n", acima, acima33);
  const char* nomes[] = {"40 px/tick", "down", "bar jumps", "up"};
  for (int f = 0; f < 4; ++f) {
    std::vector<double> v;
    for (std::size_t i = 0; i < r.quadros.size() && i < r.fases.size(); ++i)
      if (r.fases[i] == f) v.push_back(r.quadros[i]);
    if (v.empty()) continue;
    std::size_t n16 = std::count_if(v.begin(), v.end(), [](double x) { return x > 16; });
    std::printf("    %-11s %5zu frames  p50 %6.2f  p95 %6.2f  p99 %6.2f  max %6.2f ms  over 16 ms %zu  (scroll step %.2f ms avg)\n",
                nomes[f], v.size(), percentil(v, 0.5), percentil(v, 0.95), percentil(v, 0.99),
                *std::max_element(v.begin(), v.end()), n16,
                r.passos[f] ? r.passo[f] / r.passos[f] : 0.0);
  }
  std::printf("  longest main-loop stall%8.1f ms\n", r.paradaMaisLonga);
  std::printf("  frames without cards   %8zu of %zu read back\n", r.semCartoes, r.conferidos);
  if (r.celulasMax) std::printf("  live cells min/max     %8zu / %zu\n", r.celulasMin, r.celulasMax);
  std::printf("  RSS start/mid/end      %8ld / %ld / %ld kB\n", r.rssInicio, r.rssMeio, r.rssFim);
  if (r.rssPrimeiraTela) {
    std::printf("  RSS first screenful / peak of the scroll %ld / %ld kB (+%.1f %%)\n", r.rssPrimeiraTela, r.rssPico,
                100.0 * double(r.rssPico - r.rssPrimeiraTela) / double(r.rssPrimeiraTela));
    std::printf("  picture cache then     %8ld / %ld kB; RSS less the cache %ld / %ld kB (+%.1f %%)\n",
                r.cachePrimeiraTela, r.cacheNoPico, r.rssPrimeiraTela - r.cachePrimeiraTela, r.semCachePico,
                100.0 * double(r.semCachePico - (r.rssPrimeiraTela - r.cachePrimeiraTela)) /
                    double(std::max(1L, r.rssPrimeiraTela - r.cachePrimeiraTela)));
  }
  if (r.paredeMs > 0)
    std::printf("  timed scroll CPU %.0f ms (main thread %.0f ms) over %.0f ms wall, %.2f cores\n", r.cpuMs,
                r.cpuPrincipalMs, r.paredeMs, r.cpuMs / r.paredeMs);
  if (r.ligacoes) std::printf("  cells bound            %8zu\n", r.ligacoes);
  std::printf("  picture transfers      %8zu started", r.transferencias);
  if (r.ligacoes) std::printf(", %zu requests dropped before they started", r.ligacoes - std::min(r.ligacoes, r.transferencias));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t itens = argc > 1 ? std::stoul(argv[1]) : 250000;
  const std::size_t itensDaBase = argc > 2 ? std::stoul(argv[2]) : 10000;
  const double delta = argc > 3 ? std::stod(argv[3]) : 4000;
  const int repeticoes = argc > 4 ? std::stoi(argv[4]) : 0;
  const bool comRolagem = delta > 0;
  int gargc = 1;
  gtk_init(&gargc, &argv);
  Gtk::Main::init_gtkmm_internals();
  core::markMainThread();
  ui_kit::instalarTemaDoKit();
  // The decoded-picture cache as the program's start-up sets it.
  ui_kit::configureImageCache(ui_kit::kDecodedImageCacheImages, ui_kit::kDecodedImageCacheBytes);
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));

  browse::test::CatalogoDeExemplo catalogo;
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  ui_kit::ProviderScope::root().install(preferencias);
  std::vector<std::string> capas;
  for (int k = 0; k < 12; ++k) capas.push_back(browse::test::pngDeCapa(0.2 + 0.06 * k, 0.3, 0.8 - 0.05 * k, 200, 300));
  catalogo.imagens.onHandler("GET", "/p.png", [capas](const narvo::test::RecordedRequest& r) {
    narvo::test::ScriptedReply a;
    a.contentType = "image/png";
    a.delay = std::chrono::milliseconds(20);
    a.body = capas[std::stoul(r.param("i")) % capas.size()];
    return a;
  });
  auto linhasDe = [&](std::size_t n) {
    std::string json = "[";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) json += ",";
      json += R"({"stream_id":)" + std::to_string(i + 1) + R"(,"name":")" + bench::kWords[i % bench::kWordCount] + " " +
              std::to_string(i + 1) + R"(","stream_icon":")" + catalogo.imagens.url("/p.png?i=" + std::to_string(i)) +
              R"(","year":"2001","rating":"7.5","category_name":"Ação"})";
    }
    json += "]";
    auto linhas = catalogue::decodeCatalogPayload(json, "filmes").rows;
    auto v = std::make_shared<std::vector<catalogue::ContentItem>>();
    v->reserve(n);
    for (std::size_t i = 0; i < n; ++i) v->emplace_back(catalogue::TipoDeItem::filme, linhas, i);
    return v;
  };
  auto grandes = linhasDe(itens);
  auto pequenos = linhasDe(itensDaBase);
  auto servico = [] { return ui_kit::ImageCacheManager::instance(); };

  Gtk::Window janela;
  janela.set_default_size(1280, 720);
  janela.move(0, 0);
  Quadros quadros;
  janela.show();
  medirQuadros(janela, quadros);
  rodarPor(300);
  bench::TimerProbe parada;

  // ---- the virtualised grid
  // The hand-over and the first frame with cards, on a grid just mapped in the window.
  struct Pintura {
    double entrega = 0, total = 0;
  };
  const auto pintarPrimeira = [&](browse::PosterGrid& grade) {
    Pintura p;
    auto t0 = Clock::now();
    grade.setItems(grandes);
    p.entrega = ms(Clock::now() - t0);
    const std::size_t antes = quadros.trabalho.size();
    rodarAte([&] { return quadros.trabalho.size() > antes && grade.liveCells() > 0; });
    p.total = ms(Clock::now() - t0);
    return p;
  };
  const auto novaGrade = [&] {
    auto* grade = Gtk::manage(new browse::PosterGrid());
    janela.add(*grade);
    grade->show();
    rodarAte([&] { return grade->get_mapped() && grade->get_allocated_width() > 1; });
    rodarPor(200);
    return grade;
  };
  Resultado g;
  std::vector<Pintura> repetidas;
  {
    auto* grade = novaGrade();
    g.rssInicio = bench::currentRssKb();
    const std::size_t transferenciasAntes = FileServiceAccess::startedTransfers(CacheManagerAccess::fileService(*servico()));
    quadros.trabalho.clear();
    quadros.medindo = true;
    const Pintura primeira = pintarPrimeira(*grade);
    g.entrega = primeira.entrega;
    g.primeiraPintura = primeira.total;
    rodarPor(600);
    const auto bytesDoCache = [] { return long(ui_kit::DecodedImageCache::shared().bytes() / 1024); };
    g.rssPrimeiraTela = g.rssPico = bench::currentRssKb();
    g.cachePrimeiraTela = g.cacheNoPico = bytesDoCache();
    g.semCachePico = g.rssPrimeiraTela - g.cachePrimeiraTela;
    quadros.trabalho.clear();
    quadros.fase.clear();
    g.celulasMin = g.celulasMax = grade->liveCells();
    const std::size_t ligacoesAntes = VirtualGridAccess::bindings(*grade);
    const double cpu0 = bench::processCpuMs(), principal0 = bench::threadCpuMs();
    const auto parede0 = Clock::now();
    parada.start();
    if (comRolagem)
      rolar(*grade, VirtualGridAccess::axisAdjustment(*grade), delta, 300, 30, g, [&] {
        g.celulasMin = std::min(g.celulasMin, grade->liveCells());
        g.celulasMax = std::max(g.celulasMax, grade->liveCells());
        // The loopback image host keeps a record of every request it served: the grid's memory
        // is what is measured, not the fixture's.
        catalogo.imagens.clearRequests();
        const long rss = bench::currentRssKb(), cache = bytesDoCache();
        if (rss > g.rssPico) g.cacheNoPico = cache;
        g.rssPico = std::max(g.rssPico, rss);
        g.semCachePico = std::max(g.semCachePico, rss - cache);
        if (!g.rssMeio && grade->offset() > grade->maxOffset() / 2) g.rssMeio = rss;
      });
    parada.stop();
    g.cpuMs = bench::processCpuMs() - cpu0;
    g.cpuPrincipalMs = bench::threadCpuMs() - principal0;
    g.paredeMs = ms(Clock::now() - parede0);
    g.quadros = quadros.trabalho;
    g.fases = quadros.fase;
    g.paradaMaisLonga = ms(parada.longest);
    g.ligacoes = VirtualGridAccess::bindings(*grade) - ligacoesAntes;
    if (comRolagem) {
      // The checked pass: the same script from the top, every frame's first card column read back.
      VirtualGridAccess::axisAdjustment(*grade)->set_value(0);
      rodarPor(500);
      quadros.cores = [grade] { return ui_kit::test::cardColumnColours(grade->view()); };
      quadros.semCartoes = quadros.conferidos = 0;
      Resultado conferido;
      rolar(*grade, VirtualGridAccess::axisAdjustment(*grade), delta, 300, 30, conferido, [] {});
      quadros.cores = nullptr;
      g.semCartoes = quadros.semCartoes;
      g.conferidos = quadros.conferidos;
    }
    quadros.medindo = false;
    rodarPor(500);
    g.rssFim = bench::currentRssKb();
    if (g.rssFim > g.rssPico) g.cacheNoPico = bytesDoCache();
    g.rssPico = std::max(g.rssPico, g.rssFim);
    g.semCachePico = std::max(g.semCachePico, g.rssFim - bytesDoCache());
    std::printf("decoded-picture cache after the scroll: %zu pictures, %.1f MB\n", ui_kit::DecodedImageCache::shared().size(),
                ui_kit::DecodedImageCache::shared().bytes() / 1e6);
    g.transferencias = FileServiceAccess::startedTransfers(CacheManagerAccess::fileService(*servico())) - transferenciasAntes;
    janela.remove();
    rodarPor(500);
    for (int k = 0; k < repeticoes; ++k) {
      auto* outra = novaGrade();
      quadros.medindo = true;
      repetidas.push_back(pintarPrimeira(*outra));
      quadros.medindo = false;
      rodarPor(100);
      janela.remove();
      delete outra;  // a managed widget taken out of its parent stays alive until deleted
      rodarPor(100);
    }
  }

  // ---- the baseline: the same cards in a FlowBox
  Resultado f;
  {
    auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
    rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    janela.add(*rolagem);
    rolagem->show();
    rodarPor(200);
    f.rssInicio = bench::currentRssKb();
    const std::size_t transferenciasAntes = FileServiceAccess::startedTransfers(CacheManagerAccess::fileService(*servico()));
    const double c = browse::posterCardWidth(1280);
    quadros.trabalho.clear();
    quadros.medindo = true;
    auto t0 = Clock::now();
    auto* caixa = Gtk::manage(new Gtk::FlowBox());
    caixa->set_selection_mode(Gtk::SELECTION_NONE);
    caixa->set_homogeneous(true);
    caixa->set_column_spacing(20);
    caixa->set_row_spacing(22);
    caixa->set_max_children_per_line(64);
    for (const auto& item : *pequenos) caixa->add(*Gtk::manage(new browse::PosterCard(item, c)));
    rolagem->add(*caixa);
    caixa->show_all();
    const std::size_t antes = quadros.trabalho.size();
    rodarAte([&] { return quadros.trabalho.size() > antes && caixa->get_mapped(); });
    f.primeiraPintura = ms(Clock::now() - t0);
    rodarPor(600);
    quadros.trabalho.clear();
    quadros.fase.clear();
    parada.longest = {};
    // The first card's column, down the scrolled window.
    const auto cores = [rolagem, caixa] {
      auto* primeiro = caixa->get_child_at_index(0);
      int x = 0, y = 0, sx = 0, sy = 0;
      if (!primeiro || !ui_kit::test::onScreen(*rolagem, 0, 0, x, y) ||
          !ui_kit::test::onScreen(*primeiro, primeiro->get_allocated_width() / 2, 0, sx, sy))
        return std::size_t(0);
      return narvo::test::screenColours(sx - 2, y, 5, rolagem->get_allocated_height());
    };
    const double cpu0 = bench::processCpuMs(), principal0 = bench::threadCpuMs();
    const auto parede0 = Clock::now();
    parada.start();
    if (comRolagem)
      rolar(*rolagem, rolagem->get_vadjustment(), delta, 300, 0, f, [&] {
        if (!f.rssMeio && rolagem->get_vadjustment()->get_value() >
                              (rolagem->get_vadjustment()->get_upper() - rolagem->get_vadjustment()->get_page_size()) / 2)
          f.rssMeio = bench::currentRssKb();
      });
    parada.stop();
    f.cpuMs = bench::processCpuMs() - cpu0;
    f.cpuPrincipalMs = bench::threadCpuMs() - principal0;
    f.paredeMs = ms(Clock::now() - parede0);
    f.quadros = quadros.trabalho;
    f.fases = quadros.fase;
    f.paradaMaisLonga = ms(parada.longest);
    if (comRolagem) {
      rolagem->get_vadjustment()->set_value(0);
      rodarPor(500);
      quadros.cores = cores;
      quadros.semCartoes = quadros.conferidos = 0;
      Resultado conferido;
      rolar(*rolagem, rolagem->get_vadjustment(), delta, 300, 0, conferido, [] {});
      quadros.cores = nullptr;
      f.semCartoes = quadros.semCartoes;
      f.conferidos = quadros.conferidos;
    }
    quadros.medindo = false;
    f.rssFim = bench::currentRssKb();
    f.transferencias = FileServiceAccess::startedTransfers(CacheManagerAccess::fileService(*servico())) - transferenciasAntes;
  }

  imprimir("PosterGrid (virtualised)", itens, g);
  imprimir("Gtk::FlowBox baseline", itensDaBase, f);
  if (!repetidas.empty()) {
    std::vector<double> total, entrega;
    for (const auto& p : repetidas) total.push_back(p.total), entrega.push_back(p.entrega);
    std::printf("first paint on %zu more grids made anew: median %.1f ms (%.1f handing over), min %.1f, max %.1f ms\n",
                repetidas.size(), percentil(total, 0.5), percentil(entrega, 0.5),
                *std::min_element(total.begin(), total.end()), *std::max_element(total.begin(), total.end()));
  }
  std::printf("ratios: first paint %.3fx the baseline's; p95 frame work %.2fx\n", g.primeiraPintura / f.primeiraPintura,
              percentil(g.quadros, 0.95) / std::max(1e-9, percentil(f.quadros, 0.95)));
  if (g.paredeMs > 0 && f.paredeMs > 0)
    std::printf("CPU beside wall, timed scroll: grid %.0f / %.0f ms (%.2f cores), baseline %.0f / %.0f ms (%.2f cores); "
                "CPU ratio %.2f\n",
                g.cpuMs, g.paredeMs, g.cpuMs / g.paredeMs, f.cpuMs, f.paredeMs, f.cpuMs / f.paredeMs,
                g.cpuMs / std::max(1.0, f.cpuMs));

  // The goals: the fast stretches (down, bar jumps, up at `delta` per tick) and the slow one.
  std::vector<double> rapidos, lentos;
  for (std::size_t i = 0; i < g.quadros.size() && i < g.fases.size(); ++i) (g.fases[i] == 0 ? lentos : rapidos).push_back(g.quadros[i]);
  const auto maximo = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  bench::Goals metas;
  const double p99Base = percentil(f.quadros, 0.99);
  if (comRolagem) {
    metas.check("fast scroll frame p99 (ms)", percentil(rapidos, 0.99) <= 16, "<= 16 ms", percentil(rapidos, 0.99),
                p99Base, p99Base / std::max(1e-9, percentil(rapidos, 0.99)));
    metas.check("fast scroll frame max (ms)", maximo(rapidos) <= 33, "<= 33 ms", maximo(rapidos), maximo(f.quadros),
                maximo(f.quadros) / std::max(1e-9, maximo(rapidos)));
    metas.check("slow scroll frame max (ms)", maximo(lentos) <= 16, "<= 16 ms", maximo(lentos), 16, 16 / std::max(1e-9, maximo(lentos)));
    metas.check("frames without cards", g.semCartoes == 0 && g.conferidos > 0, "0 (baseline's beside)", double(g.semCartoes),
                double(f.semCartoes), 0);
    // RSS less the picture cache's bytes: the cache filling to its given size is not growth.
    const long base = g.rssPrimeiraTela - g.cachePrimeiraTela;
    const double crescimento = base > 0 ? 100.0 * double(g.semCachePico - base) / double(base) : 0;
    metas.check("RSS less cache, growth after 1st screen (%)", crescimento <= 10, "<= 10 %", crescimento,
                double(base) / 1024, 0);
  }
  metas.check("first paint (ms)", g.primeiraPintura <= 33, "<= 33 ms", g.primeiraPintura, f.primeiraPintura,
              f.primeiraPintura / std::max(1e-9, g.primeiraPintura));
  ui_kit::ProviderScope::root().remove<shell::PreferenciasDesktop>();
  std::fflush(stdout);
  std::_Exit(0);  // the baseline's 10,000 cards and their queued pictures need no orderly teardown
}
