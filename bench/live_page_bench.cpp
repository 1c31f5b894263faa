// The live TV page's channel lists (canaisDaPasta) at 50,000 channels in 600 folders and at 500
// channels in 6 folders, with a PIN and an adult folder hidden, on the main loop:
//   - the root's first filtered list (one character typed), then every keystroke of typed-out
//     channel names and of erasing them again: time per keystroke, p50 / p95 / max;
//   - baseline in the same run: the plain rule, recomputed over every channel on every build
//     (folder, adult drop, matchesSearchTokens over each normalised name);
//   - the ratio of the 50,000 keystroke p95 to the 500 one; the kept results (bounded) and the
//     RSS before and after 2,000 keystrokes.
// Usage: live_page_bench [channels folders]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/browse/canais_da_pasta.hpp"
#include "app/browse/regras_do_ao_vivo.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/browse/canais_da_pasta_test_access.hpp"

using namespace narvo;
using narvo::bench::Clock;
using narvo::bench::ms;

namespace {

using catalogue::ContentItem;
using CacheAccess = browse::test::CanaisDaPastaTestAccess;

struct Catalogo {
  std::unique_ptr<catalogue::CatalogIndex> indice = std::make_unique<catalogue::CatalogIndex>(nullptr);
  std::vector<std::string> nomes;  // channel names to type
};

Catalogo montar(std::size_t canais, std::size_t pastas) {
  static const char* marcas[] = {"Globo", "Record", "SBT", "Band", "ESPN", "Fox Sports", "HBO", "Telecine",
                                 "Discovery", "Cartoon", "Nick", "CNN", "BBC", "Premiere", "Combate", "Viva"};
  static const char* sufixos[] = {"HD", "FHD", "SD", "4K", "H265", ""};
  std::mt19937 rng(11);
  core::CatalogueRowsBuilder b;
  const auto kName = core::internRowKey("name"), kId = core::internRowKey("stream_id"),
             kCat = core::internRowKey("category_name"), kNum = core::internRowKey("num");
  Catalogo out;
  for (std::size_t i = 0; i < canais; ++i) {
    const std::size_t pasta = rng() % pastas;
    std::string nome = std::string(marcas[rng() % 16]) + " " + sufixos[rng() % 6] + " " + std::to_string(i % 997);
    if (i % (canais / 20) == 7) out.nomes.push_back(nome);
    b.beginRow();
    b.addText(kName, nome);
    b.addInt(kId, static_cast<std::int64_t>(1 + i));
    b.addInt(kNum, static_cast<std::int64_t>(1 + i));
    b.addText(kCat, pasta % 50 == 49 ? "Adultos XXX " + std::to_string(pasta) : "Canais " + std::to_string(pasta));
    b.endRow();
  }
  auto rows = std::make_shared<const core::CatalogueRows>(std::move(b).finish());
  bench::runUntilDone(out.indice->rebuildFrom(std::string("acc"), nullptr, nullptr, rows, {}, {}, {}));
  return out;
}

browse::EstadoParental comPin() {
  browse::EstadoParental e;
  e.temPin = e.ligado = e.filtroAdulto = true;
  e.testeAdulto = [](const std::string& n) { return catalogue::isAdultCategoryName(n); };
  return e;
}

// The plain rule of every build.
std::size_t ingenuo(const catalogue::CatalogIndex& indice, const std::string& filtro, browse::TesteAdultoMemorizado& adultos) {
  const auto tokens = browse::filterTokens(filtro);
  const std::vector<std::string_view> vistas(tokens.begin(), tokens.end());
  std::vector<ContentItem> out;
  for (const ContentItem& c : indice.channels()) {
    if (adultos.adulto(c.categoryDisplayName())) continue;
    if (!vistas.empty() && !catalogue::matchesSearchTokens(catalogue::normalizeSearchText(c.name()), vistas)) continue;
    out.push_back(c);
  }
  return out.size();
}

struct Medidas {
  std::vector<double> tempos;
  double percentil(double p) {
    std::sort(tempos.begin(), tempos.end());
    return tempos.empty() ? 0 : tempos[std::min(tempos.size() - 1, static_cast<std::size_t>(p * tempos.size()))];
  }
};

// The keystrokes of typing each name and erasing it again.
std::vector<std::string> teclas(const std::vector<std::string>& nomes) {
  std::vector<std::string> out;
  for (const std::string& n : nomes) {
    for (std::size_t i = 1; i <= n.size(); ++i) out.push_back(n.substr(0, i));
    for (std::size_t i = n.size(); i-- > 0;) out.push_back(n.substr(0, i));
  }
  return out;
}

struct Rodada {
  double primeira = 0, p50 = 0, p95 = 0, maximo = 0;
  double base50 = 0, base95 = 0;
  std::size_t guardados = 0, itens = 0, examinados = 0, teclas = 0;
};

Rodada rodar(const Catalogo& cat, bool comBase = true) {
  Rodada r;
  browse::TesteAdultoMemorizado adultos;
  adultos.definirEstado(comPin());
  const catalogue::KeySet favoritas;
  const browse::PastasDesbloqueadas nenhuma;
  browse::CanaisDaPasta canais;
  // First paint of the root with a filter: the first character.
  auto t0 = Clock::now();
  auto primeira = canais.canais(*cat.indice, browse::kPastaRaiz, cat.nomes[0].substr(0, 1), favoritas, adultos, nenhuma);
  r.primeira = ms(Clock::now() - t0);
  Medidas m, base;
  const auto seq = teclas(cat.nomes);
  for (const std::string& filtro : seq) {
    auto a = Clock::now();
    auto lista = canais.canais(*cat.indice, browse::kPastaRaiz, filtro, favoritas, adultos, nenhuma);
    m.tempos.push_back(ms(Clock::now() - a));
    if (!comBase) continue;
    a = Clock::now();
    const std::size_t n = ingenuo(*cat.indice, filtro, adultos);
    base.tempos.push_back(ms(Clock::now() - a));
    if (n != lista->size()) {
      std::fprintf(stderr, "mismatch for '%s': %zu vs %zu\n", filtro.c_str(), lista->size(), n);
      std::exit(3);
    }
  }
  r.p50 = m.percentil(0.5);
  r.p95 = m.percentil(0.95);
  r.maximo = m.percentil(1.0);
  r.base50 = base.percentil(0.5);
  r.base95 = base.percentil(0.95);
  r.guardados = CacheAccess::kept(canais);
  r.itens = CacheAccess::keptItems(canais);
  r.examinados = CacheAccess::examined(canais);
  r.teclas = seq.size();
  (void)primeira;
  return r;
}

void imprimir(const char* nome, const Rodada& r) {
  std::printf("%s: first filtered root %.3f ms; keystrokes %zu: p50 %.3f ms, p95 %.3f ms, max %.3f ms; "
              "baseline (every build over every channel) p50 %.3f ms, p95 %.3f ms; kept lists %zu (%zu channels); "
              "channels examined %zu\n",
              nome, r.primeira, r.teclas, r.p50, r.p95, r.maximo, r.base50, r.base95, r.guardados, r.itens, r.examinados);
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const std::size_t canais = argc > 1 ? std::stoul(argv[1]) : 50000;
  const std::size_t pastas = argc > 2 ? std::stoul(argv[2]) : 600;
  Catalogo grande = montar(canais, pastas);
  Catalogo pequeno = montar(500, 6);
  // The small one types the large one's names: the same keystrokes over both.
  pequeno.nomes = grande.nomes;
  Rodada g = rodar(grande);
  Rodada p = rodar(pequeno);
  const long rssAntes = bench::currentRssKb();
  for (int i = 0; i < 3; ++i) rodar(grande, false);
  const long rssDepois = bench::currentRssKb();
  char titulo[64];
  std::snprintf(titulo, sizeof titulo, "%zu channels / %zu folders", canais, pastas);
  imprimir(titulo, g);
  imprimir("500 channels / 6 folders", p);
  std::printf("keystroke p95 ratio %zu vs 500 channels: %.2fx (baseline %.2fx)\n", canais, g.p95 / std::max(p.p95, 1e-6),
              g.base95 / std::max(p.base95, 1e-6));
  std::printf("RSS %ld kB before, %ld kB after %zu more keystrokes (page lists only)\n", rssAntes, rssDepois, g.teclas * 3);
  return 0;
}
