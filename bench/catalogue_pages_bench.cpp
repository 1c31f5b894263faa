// The catalogue page's item list and the search dialog's keystrokes over 200,000 movies in 1000
// categories (plus 25,000 series and 30,000 channels for the search), on the main loop:
//   - page: the first list of "__todos__" (request to delivery), each keystroke of typed-out
//     titles in the filter and each sort change: main-loop time per step (the request call plus
//     the delivery), p50 / p95 / max, and the longest stall a 1 ms timer saw; baseline in the
//     same run: the naive page build (filter the whole kind, sorted copy) per step;
//   - search: per keystroke the dialog's main-loop time (hand-off to the pool, the adult filter
//     and the rows on delivery) against a naive substring scan of the same names on the main
//     loop, and CatalogIndex::search run on the main loop for reference.
// Usage: catalogue_pages_bench [movies]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/browse/estado_da_busca.hpp"
#include "app/browse/lista_da_pagina.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/teste_adulto_memorizado_test_access.hpp"

using namespace narvo;
using narvo::bench::Clock;
using narvo::bench::ms;
using narvo::bench::runUntilDone;
using narvo::bench::TimerProbe;

namespace {

using narvo::bench::kWordCount;
using narvo::bench::kWords;

// Fills n rows from the caller's random engine and hands them over as immutable shared rows. The
// engine advances through every call, so the order of the calls in main decides the data as much
// as the seed does. titulos may be null; otherwise it receives sample names for the typing test.
std::shared_ptr<const core::CatalogueRows> lista(std::size_t n, const char* idField, std::mt19937& rng,
                                                  std::vector<std::string>* titulos) {
  core::CatalogueRowsBuilder b;
  // The keys are interned once, before the loop, so the row loop passes ready keys and does no
  // lookup by text.
  const auto kName = core::internRowKey("name"), kId = core::internRowKey(idField), kRating = core::internRowKey("rating"),
             kAdded = core::internRowKey("added"), kYear = core::internRowKey("year"),
             kCat = core::internRowKey("category_name");
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t categoria = rng() % 1000;
    std::string nome;
    for (std::size_t w = 0, words = 1 + rng() % 3; w < words; ++w) nome += std::string(w ? " " : "") + kWords[rng() % kWordCount];
    // About a third of the names get a number from 2 to 6, for instance i = 7 gives " 4", so
    // titles built from few words differ more.
    if (rng() % 3 == 0) nome += " " + std::to_string(2 + i % 5);
    // Row 0 and then each 4999th row give a sample: 200,000 rows yield 41 titles, the last from
    // row 199,960.
    if (titulos && i % 4999 == 0) titulos->push_back(nome);
    b.beginRow();
    b.addText(kName, nome);
    // Ids are unique within one list, but the three lists all start at 100000, so an id alone does
    // not identify an item across kinds.
    b.addInt(kId, static_cast<std::int64_t>(100000 + i));
    // Rating is left out in about a quarter of the rows, the added date in a fifth and the year in
    // a third, so the sorts also meet rows without a value.
    if (rng() % 4) b.addText(kRating, std::to_string(rng() % 10) + "." + std::to_string(rng() % 10));
    if (rng() % 5) b.addText(kAdded, std::to_string(1600000000 + rng() % 100000000));
    if (rng() % 3) b.addInt(kYear, 1950 + rng() % 75);
    // The number keeps two categories with the same word apart. Multiples of 97 (0, 97, ... 970)
    // carry the adult marker, which makes 11 of the 1000 categories adult and gives the adult
    // filter of the search something to remove.
    b.addText(kCat, std::string(kWords[categoria % kWordCount]) + " " + std::to_string(categoria) +
                        (categoria % 97 == 0 ? " XXX Adultos" : ""));
    b.endRow();
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

// Collects the samples of one measured step. Percentiles sort a copy, so v keeps the order of
// measurement.
struct Serie {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double p(double q) const {
    if (v.empty()) return 0;
    auto s = v;
    std::sort(s.begin(), s.end());
    // Rounds to the nearest rank: with 20 samples and q = 0.95, 0.95 * 19 + 0.5 = 18.55 becomes
    // index 18, the 19th smallest. The min keeps the index inside the vector.
    return s[std::min(s.size() - 1, static_cast<std::size_t>(q * (s.size() - 1) + 0.5))];
  }
  void print(const char* nome) const {
    std::printf("  %-44s n=%3zu  p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", nome, v.size(), p(0.5), p(0.95),
                v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
  }
};

// Every keystroke of some titles ("a", "ab", ...), as a user types them.
std::vector<std::string> digitadas(const std::vector<std::string>& titulos, std::size_t quantos) {
  std::vector<std::string> out;
  for (std::size_t t = 0; t < quantos && t < titulos.size(); ++t) {
    // Steps through the samples seven apart and wraps round: of 41 titles the first ten picks are
    // 0, 7, 14, 21, 28, 35, 1, 8, 15 and 22. With no titles the loop never starts, so the modulo
    // never sees zero.
    const std::string& s = titulos[(t * 7) % titulos.size()];
    // A prefix is cut only where the next byte does not continue a UTF-8 character. An "é" (C3 A9)
    // therefore yields one keystroke, not two, and no query ends in half a character. The size
    // test comes first because s[i] has no next byte to inspect at the end.
    for (std::size_t i = 1; i <= s.size(); ++i)
      if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(s.substr(0, i));
  }
  return out;
}

// The page as the naive build makes it: filter the whole kind, then a sorted copy.
std::vector<catalogue::ContentItem> paginaIngenua(const std::vector<catalogue::ContentItem>& todos, const std::string& filtro,
                                                  browse::OrdemDaGrade ordem) {
  const auto tokens = browse::filterTokens(filtro);
  // The views point into tokens, which has to stay alive and unchanged for the whole scan.
  const std::vector<std::string_view> vistas(tokens.begin(), tokens.end());
  std::vector<catalogue::ContentItem> v;
  for (const auto& i : todos)
    if (catalogue::matchesSearchTokens(i.searchName(), vistas)) v.push_back(i);
  // Copying the matches and then sorting them into another vector are both part of the cost the
  // baseline stands for.
  return browse::sortCatalogItems(v, ordem);
}

}  // namespace

// Runs page steps, page baselines, search steps and search baselines in that order, all on one
// index. The stall probe covers the measured steps only, because the baselines block this thread
// on purpose.
int main(int argc, char** argv) {
  core::markMainThread();
  const std::size_t filmes = argc > 1 ? std::stoul(argv[1]) : 200000;
  // A fixed seed gives each run with the same row count the same names and the same keystrokes.
  std::mt19937 rng(11);
  std::vector<std::string> titulos;
  auto movies = lista(filmes, "stream_id", rng, &titulos);
  auto series = lista(25000, "series_id", rng, nullptr);
  auto live = lista(30000, "stream_id", rng, nullptr);
  catalogue::CatalogIndex indice(nullptr);
  runUntilDone(indice.rebuildFrom(std::string("bench"), movies, series, live, {}, {}, {}));
  std::printf("catalogue: %zu movies, %zu series, %zu channels, %zu movie categories\n", indice.movies().size(),
              indice.series().size(), indice.channels().size(), indice.movieSections().size());

  // ---- page ----
  const auto retrato = indice.snapshot();
  const browse::ListaDeItens base(retrato, &indice.movies());
  browse::ListaDaPagina pagina;
  TimerProbe sonda;
  sonda.start();
  Serie primeira, teclas, ordens, ingenuaTeclas, ingenuaOrdens;
  std::size_t entregues = 0;
  // Runs one page request to its end. It records in noLaco only the time spent in the call and in
  // the delivery callback, and returns the whole wall time including the wait for the pool.
  const auto pedir = [&](browse::PedidoDaLista p, Serie& noLaco) -> double {
    const auto t0 = Clock::now();
    bool pronto = false;
    double naEntrega = 0;
    // The callback holds references to pronto and naEntrega in this stack frame, so pedir must not
    // return while a delivery is still pending.
    auto ao = [&](browse::ListaDeItens l) {
      const auto e0 = Clock::now();
      entregues += l->size() > 0;
      pronto = true;
      naEntrega = ms(Clock::now() - e0);
    };
    const auto c0 = Clock::now();
    auto j = pagina.pedir(std::move(p), ao);
    double chamada = ms(Clock::now() - c0);
    // A result that tests true means the request was settled within the call, so the loop below
    // has nothing to wait for and naEntrega may stay 0.
    if (j) pronto = true;
    while (!pronto) g_main_context_iteration(nullptr, TRUE);
    // The wait between call and delivery is left out: a call of 0.2 ms and a delivery of 0.1 ms
    // count as 0.3 ms, even if the pool took 40 ms.
    noLaco.add(chamada + naEntrega);
    return ms(Clock::now() - t0);
  };
  browse::PedidoDaLista p;
  p.base = base;
  // The base never changes in this run, so all requests share one key.
  p.chaveDaBase = 1;
  p.todasAsOrdens = true;
  const double primeiraParede = pedir(p, primeira);
  // The other three orders come next on the pool; a user reads the page meanwhile.
  for (auto fim = Clock::now() + std::chrono::milliseconds(800); Clock::now() < fim;) g_main_context_iteration(nullptr, FALSE);
  sonda.stop();
  // Clears the stall seen during the first list and the pause after it; the figure printed later
  // belongs to keystrokes and sorts alone.
  sonda.longest = {};
  sonda.start();
  const auto consultas = digitadas(titulos, 10);
  Serie paredeTeclas;
  for (const auto& q : consultas) {
    // Only the filter changes between these requests. pedir takes the request by value, so p can
    // be used again after the move inside.
    p.filtro = q;
    paredeTeclas.add(pedir(p, teclas));
  }
  // The sort changes run over the unfiltered list; a leftover filter would shrink the work to the
  // last title's matches.
  p.filtro.clear();
  for (int r = 0; r < 5; ++r)
    for (browse::OrdemDaGrade o : browse::kOrdensDaGrade) {
      p.ordem = o;
      pedir(p, ordens);
    }
  // Read before the naive loops below, whose long blocking scans would otherwise become the
  // longest stall.
  const double paradaDaPagina = ms(sonda.longest);
  sonda.stop();
  for (const auto& q : consultas) {
    const auto t0 = Clock::now();
    auto v = paginaIngenua(indice.movies(), q, browse::OrdemDaGrade::recentes);
    // v is still alive when the clock is read, so freeing the result is not counted.
    ingenuaTeclas.add(ms(Clock::now() - t0));
  }
  for (browse::OrdemDaGrade o : browse::kOrdensDaGrade) {
    const auto t0 = Clock::now();
    auto v = paginaIngenua(indice.movies(), "", o);
    ingenuaOrdens.add(ms(Clock::now() - t0));
  }
  std::printf("page over %zu movies:\n", indice.movies().size());
  std::printf("  first list of __todos__ (its order built): %.1f ms to delivery, main loop %.3f ms\n", primeiraParede,
              primeira.v.front());
  teclas.print("filter keystroke, main loop");
  paredeTeclas.print("filter keystroke, to delivery");
  ordens.print("sort change, main loop");
  ingenuaTeclas.print("baseline: naive filter + sorted copy");
  ingenuaOrdens.print("baseline: naive sorted copy (sort change)");
  std::printf("  longest main-loop stall during keystrokes and sorts: %.2f ms\n", paradaDaPagina);

  // ---- search ----
  browse::TesteAdultoMemorizado adultos;
  browse::EstadoParental estado;
  estado.temPin = estado.ligado = estado.filtroAdulto = true;
  estado.testeAdulto = [](const std::string& n) { return catalogue::isAdultCategoryName(n); };
  adultos.definirEstado(estado);
  Serie dialogo, ingenua, naThread, paredeBusca;
  sonda.longest = {};
  sonda.start();
  // Takes the snapshot and the query by value: the task owns a share of the build and its own text
  // while it runs on the pool.
  auto buscar = [](std::shared_ptr<const catalogue::CatalogIndex::Build> b, std::string q) {
    return catalogue::CatalogIndex::searchIn(*b, q);
  };
  const std::vector<std::string> recentes;
  for (const auto& q : consultas) {
    const auto t0 = Clock::now();
    auto tarefa = core::runInBackground(buscar, retrato, q);
    // First half of the main-loop cost, the hand-off. The wait for the task falls between the two
    // halves and counts only in paredeBusca.
    double noLaco = ms(Clock::now() - t0);
    auto r = runUntilDone(std::move(tarefa));
    const auto a0 = Clock::now();
    // The filter edits r in place and must run before the rows are made, or adult hits would reach
    // the list.
    browse::filtrarResultadosAdultos(r, adultos);
    auto linhas = browse::linhasDaBusca(q, r, recentes);
    noLaco += ms(Clock::now() - a0);
    dialogo.add(noLaco);
    paredeBusca.add(ms(Clock::now() - t0));
  }
  const double paradaDaBusca = ms(sonda.longest);
  sonda.stop();
  const std::vector<const std::vector<catalogue::ContentItem>*> tipos = {&indice.movies(), &indice.series(),
                                                                          &indice.channels()};
  // The hits are summed and printed at the end, so the scan has a result that is used and cannot
  // be optimised away.
  std::size_t achados = 0;
  for (const auto& q : consultas) {
    const auto t0 = Clock::now();
    // Normalising the query is inside the timed part, since a naive search would pay for it on
    // each keystroke too.
    const std::string n = catalogue::normalizeSearchText(q);
    for (const auto* t : tipos)
      for (const auto& i : *t) achados += i.searchName().find(n) != std::string_view::npos;
    ingenua.add(ms(Clock::now() - t0));
    const auto s0 = Clock::now();
    auto r = indice.search(q);
    naThread.add(ms(Clock::now() - s0));
  }
  std::printf("search over %zu items, %zu keystrokes:\n",
              indice.movies().size() + indice.series().size() + indice.channels().size(), consultas.size());
  dialogo.print("dialog keystroke, main loop");
  paredeBusca.print("dialog keystroke, to results");
  ingenua.print("baseline: naive substring scan (main loop)");
  naThread.print("reference: CatalogIndex::search on main loop");
  // The floor of 1e-9 avoids a division by zero when the baseline has no measurable time.
  std::printf("  dialog / baseline at p95: %.3f\n", dialogo.p(0.95) / std::max(1e-9, ingenua.p(0.95)));
  std::printf("  longest main-loop stall during the search keystrokes: %.2f ms\n", paradaDaBusca);
  std::printf("  adult tests run: %zu (one per category name)\n",
              narvo::browse::test::TesteAdultoMemorizadoTestAccess::checksMade(adultos));
  std::printf("peak RSS %ld kB (%zu lists delivered, %zu naive hits)\n", narvo::bench::peakRssKb(), entregues, achados);
  return 0;
}
